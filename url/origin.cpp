#include "url/origin.h"

#include <cctype>

#include "url/url.h"

namespace kavru::url {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

constexpr std::string_view kOpaqueOrigin = "null";

std::string origin_of(const std::optional<Url>& parsed) {
  if (!parsed || parsed->scheme == "data" || !parsed->host || parsed->host->empty()) {
    return std::string(kOpaqueOrigin);
  }
  // The parser has dropped user info and a port that is the scheme's default;
  // hosts of custom schemes are opaque and keep their case, so lower it here.
  std::string origin = parsed->scheme + "://" + lowered(*parsed->host);
  if (parsed->port) origin += ":" + std::to_string(*parsed->port);
  return origin;
}

}  // namespace

std::string allowed_origin(std::string_view start_address) {
  return origin_of(url::parse(start_address));
}

std::string origin_and_path(std::string_view address) {
  const auto parsed = url::parse(address);
  std::string origin = origin_of(parsed);
  if (origin == kOpaqueOrigin) return origin;
  return origin + parsed->path;
}

bool same_origin(std::string_view address, std::string_view other) {
  const std::string origin = allowed_origin(address);
  return origin != kOpaqueOrigin && allowed_origin(other) == origin;
}

bool is_pos_origin(std::string_view page_address, std::string_view pos_address) {
  return same_origin(pos_address, page_address);
}

std::optional<ParsedUrl> parse_absolute_url(std::string_view text) {
  auto parsed = url::parse(text);
  if (!parsed) return std::nullopt;
  // Hosts of custom schemes are opaque and keep their case; origins compare
  // them case-insensitively all the same.
  std::string host = lowered(parsed->host.value_or(""));
  return ParsedUrl{std::move(host), std::move(*parsed)};
}

}  // namespace kavru::url
