#pragma once
// Text that goes onto one line of stderr, whoever chose its bytes.
#include <string>
#include <string_view>

namespace kavru {

// Shows `text` on one line of printable ASCII: backslash, quote and every
// byte outside 0x20..0x7e are written as escapes.
std::string escape_for_log_line(std::string_view text);

}  // namespace kavru
