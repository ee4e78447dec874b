#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kavru {

// Decodes one complete Brotli stream. nullopt when the bytes are not a valid
// stream or end before it is complete.
std::optional<std::string> brotli_decode(std::string_view compressed);

}  // namespace kavru
