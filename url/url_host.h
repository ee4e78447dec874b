#pragma once
// Host parsing of the URL parser: IPv6 in brackets, opaque hosts of
// non-special schemes, and domains (which may turn out to be IPv4 addresses).
#include <optional>
#include <string>
#include <string_view>

namespace kavru::url {

// The serialized host, or nullopt when `input` (valid UTF-8) is not a valid host.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace kavru::url
