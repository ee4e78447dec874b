#pragma once
// A serial device's line as its shop settings give it, for bytes passed
// through unchanged in both directions.
#include "common/result.h"
#include "devices/serial_settings.h"

namespace kavru::gtk {

// Sets the line of the open terminal `fd` to `settings` (speed, character
// size, parity, stop bits), raw: no echo, no canonical input or signal keys,
// no output processing, no flow control (the settings name none, and a
// software one would take a scale's 0x11 and 0x13 as its own), the receiver
// on, modem lines ignored (CLOCAL: a scale has no carrier to wait for).
// Reads of a non-blocking descriptor answer at once: VMIN 1, VTIME 0, so that
// a read of nothing says EAGAIN and one of 0 bytes says the line hung up.
// The parts the bytes depend on are read back, since tcsetattr succeeds
// when any part of the change was made; the error says what the line did
// not take.
Result<void> set_up_serial_line(int fd, const devices::SerialSettings& settings);

}  // namespace kavru::gtk
