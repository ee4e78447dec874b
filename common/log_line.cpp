/*
 * Works on bytes, not characters, so a two-byte UTF-8 letter becomes two escapes.
 */
#include "common/log_line.h"

namespace kavru {

std::string escape_for_log_line(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    // Without the cast, a negative char would index kHex out of bounds.
    auto b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out.push_back('\\');
      out.push_back(c);
    } else if (b >= 0x20 && b < 0x7f) {
      out.push_back(c);
    } else {
      // A newline, 0x0a, comes out as \x0a.
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

}  // namespace kavru
