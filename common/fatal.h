#pragma once
#include <string_view>

namespace kavru {

// Start-up failures are fatal: the report goes to stderr and the process
// aborts at once, without clean-up.
[[noreturn]] void fatal(std::string_view report);

}  // namespace kavru
