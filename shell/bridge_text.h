#pragma once
// Small text helpers of the bridge: URLs, percent-decoding, media types and
// header value checks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/http_fields.h"
#include "url/url.h"

namespace kavru {

// An absolute URL as origin classification reads it: the parsed address
// (scheme in lower case, port absent when not given or the scheme's default)
// and its host in lower case.
struct ParsedUrl {
  std::string host;  // lower case; empty when there is no authority
  url::Url address;  // the whole URL, as origin rules match it
};
std::optional<ParsedUrl> parse_absolute_url(std::string_view text);

// Percent-decodes `text` and reads it as UTF-8, replacing invalid sequences
// with U+FFFD.
std::string percent_decode_lossy(std::string_view text);

// Header values must be visible ASCII; tab and space are allowed.
bool is_visible_ascii(std::string_view value);

// "type/subtype" plus parameters; nullopt when it does not parse.
struct MediaType {
  std::string essence;  // lower-case "type/subtype"
};
std::optional<MediaType> parse_media_type(std::string_view text);

// A decimal unsigned 32-bit number; an optional leading "+" is accepted.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

// Shows `text` on one line of printable ASCII: backslash, quote and every
// byte outside 0x20..0x7e are written as escapes.
std::string escape_for_log_line(std::string_view text);

// Byte-for-byte equality whose running time depends only on the lengths.
bool constant_time_equals(std::string_view a, std::string_view b);

}  // namespace kavru
