#pragma once
// A network receipt printer reached directly over TCP (port 9100), through
// GIO, blocking: call from a worker thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kavru::gtk {

// Connects, writes `bytes`, ends the sending side and waits for the printer
// to close its own: only then has it read everything. Each step has a
// time-out; the error says which step failed and why.
Result<void> send_over_socket(const std::string& host, std::uint16_t port, std::string_view bytes);

}  // namespace kavru::gtk
