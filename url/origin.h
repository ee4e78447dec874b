#pragma once
// Origins: the origin a local response admits, an absolute URL read for its
// origin, and whether a page is of the POS application's own origin.
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace kavru::url {

// The origin a web view's local responses admit, from its start address:
// "null" for a data URL or an address without a host, else
// scheme "://" host, plus ":" port when the port is not the scheme's default.
std::string allowed_origin(std::string_view start_address);

// An address as a log may show it: its origin and path, without the user
// info, query and fragment, which may carry a password or a token; "null"
// when its origin is opaque, since all of such an address may be secret.
std::string origin_and_path(std::string_view address);

// Whether two addresses are of one origin. An opaque origin (a data URL, an
// address without a host, an unparsable one) is the same as no other, itself
// included: two sandboxed or data documents share nothing.
bool same_origin(std::string_view address, std::string_view other);

// Whether the page at `page_address` is of the POS application's own origin
// (the origin of `pos_address`). An opaque origin (a data URL, an address
// without a host, an unparsable one) is the same as no other, itself included.
bool is_pos_origin(std::string_view page_address, std::string_view pos_address);

// The local origin, where the program's own pages are served: its scheme is
// registered by the platform shell.
inline constexpr std::string_view kLocalScheme = "kavru";
inline constexpr std::string_view kLocalHost = "localhost";
inline constexpr std::string_view kLocalOrigin = "kavru://localhost";
inline constexpr std::string_view kLocalRoot = "kavru://localhost/";

// An absolute URL as origin classification reads it: the parsed address
// (scheme in lower case, port absent when not given or the scheme's default)
// and its host in lower case.
struct ParsedUrl {
  std::string host;  // lower case; empty when there is no authority
  url::Url address;  // the whole URL, as origin rules match it
};
std::optional<ParsedUrl> parse_absolute_url(std::string_view text);

}  // namespace kavru::url
