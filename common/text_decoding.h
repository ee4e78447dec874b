#pragma once
// Byte-level text decoding shared by the local origin, the bridge endpoint
// and the URL parser.
#include <string>
#include <string_view>

namespace kavru {

// Every "%" followed by two hexadecimal digits becomes that byte; any other
// "%" and every "+" stay as they are.
std::string percent_decode(std::string_view text);

// `bytes` read as UTF-8, each invalid sequence (its longest valid-looking
// prefix) replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace kavru
