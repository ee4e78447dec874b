#pragma once
// A receipt printer on USB reached through its device file (the kernel's
// usblp driver: /dev/usb/lp0), or a serial one (/dev/ttyUSB0). Blocking:
// call from a worker thread.
#include <string>
#include <string_view>

#include "common/result.h"
#include "printing/printer_job.h"
#include "shell/gtk/printing/direct_printer.h"

namespace kavru::gtk {

// Opens the device and, on a serial line, sets it up for raw bytes while
// keeping the shop's line settings (printing::serial_line_mode). Sends the
// status queries and reads the answers; with StatusCheck::ask, then writes
// what printing::bytes_for gives for `job` in that state (a print is
// refused, with that reason, by a printer out of paper or with its cover
// open), and waits until the device has passed every byte on before it is
// closed. Every step has a time-out; the error says which step failed.
Result<DirectSend> send_to_device(const std::string& path, const printing::PrinterJob& job,
                                  StatusCheck check);

}  // namespace kavru::gtk
