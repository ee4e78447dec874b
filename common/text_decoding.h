#pragma once
// Byte-level text decoding shared by the local origin, the bridge endpoint
// and the URL parser.
#include <cstddef>
#include <string>
#include <string_view>

namespace kavru {

// Every "%" followed by two hexadecimal digits becomes that byte; any other
// "%" and every "+" stay as they are.
std::string percent_decode(std::string_view text);

// One step of reading UTF-8: the code point starting at `bytes[at]` and the
// number of bytes it took (at least one). An invalid sequence (its longest
// valid-looking prefix) reads as U+FFFD; overlong forms, surrogates and
// values above U+10FFFF are invalid.
struct Utf8Step {
  char32_t code_point;
  std::size_t length;
};
Utf8Step read_utf8(std::string_view bytes, std::size_t at);

// `bytes` read as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Percent-decodes `text` and reads it as UTF-8, replacing invalid sequences
// with U+FFFD.
std::string percent_decode_lossy(std::string_view text);

}  // namespace kavru
