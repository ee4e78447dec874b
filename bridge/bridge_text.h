#pragma once
// Small text readers of the bridge: media types and decimal numbers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavru {

// "type/subtype" plus parameters; nullopt when it does not parse.
struct MediaType {
  std::string essence;  // lower-case "type/subtype"
};
std::optional<MediaType> parse_media_type(std::string_view text);

// A decimal unsigned 32-bit number; an optional leading "+" is accepted.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

}  // namespace kavru
