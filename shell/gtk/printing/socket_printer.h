#pragma once
// A network receipt printer reached directly over TCP (port 9100), through
// GIO, blocking: call from a worker thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"
#include "printing/printer_job.h"
#include "shell/gtk/printing/direct_printer.h"

namespace kavru::gtk {

// Connects, sends the status queries and reads the answers; with
// StatusCheck::ask, then writes what printing::bytes_for gives for `job` in
// that state (a print is refused, with that reason, by a printer out of
// paper or with its cover open), ends the sending side and waits until the
// printer has taken every byte: it closed the connection, or acknowledged
// all of them (a printer may keep the connection open after the last byte).
// Each step has a time-out; the error says which step failed and why.
Result<DirectSend> send_over_socket(const std::string& host, std::uint16_t port,
                                    const printing::PrinterJob& job, StatusCheck check);

}  // namespace kavru::gtk
