#pragma once
// A receipt printer on USB reached through its device file (the kernel's
// usblp driver: /dev/usb/lp0), or a serial one (/dev/ttyUSB0). Blocking:
// call from a worker thread.
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/gtk/printing/direct_printer.h"

namespace kavru::gtk {

// Opens the device; with StatusCheck::ask, sends the status queries and reads
// the answers first, and sends nothing more to a printer that is out of
// paper or has its cover open (the error is that reason). Then writes
// `bytes`. Every write has a time-out; the error says which step failed.
Result<DirectSend> send_to_device(const std::string& path, std::string_view bytes,
                                  StatusCheck check);

}  // namespace kavru::gtk
