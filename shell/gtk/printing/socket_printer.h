#pragma once
// A network receipt printer reached directly over TCP (port 9100), through
// GIO, blocking: call from a worker thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/gtk/printing/direct_printer.h"

namespace kavru::gtk {

// Connects; with StatusCheck::ask, sends the status queries and reads the
// answers first, and sends nothing more to a printer that is out of paper or
// has its cover open (the error is that reason). Then writes `bytes`, ends
// the sending side and waits until the printer has taken every byte: it
// closed the connection, or acknowledged all of them (a printer may keep the
// connection open after the last byte). Each step has a time-out; the error
// says which step failed and why.
Result<DirectSend> send_over_socket(const std::string& host, std::uint16_t port,
                                    std::string_view bytes, StatusCheck check);

}  // namespace kavru::gtk
