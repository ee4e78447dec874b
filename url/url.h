#pragma once
// A URL parser following the WHATWG URL rules closely enough for origin rules:
// special schemes and default ports, IPv4/IPv6 and opaque hosts, IDNA
// mapping and punycode for domains, percent-encode sets, dot segments and
// the state overrides that component setters use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavru::url {

struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialized form
  std::optional<std::uint16_t> port;
  bool has_opaque_path = false;
  // The path as it serializes: each segment after a "/" ("" when there is
  // none), or the whole opaque path. One string, not a list of segments: a
  // long address has hundreds of thousands of them.
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// Where a component setter starts parsing.
enum class StartState { scheme, hostname, port, path_start, opaque_path, query, fragment };

// Longer input is no URL: browsers stop near this length too, and page
// script can make its own address this long (history.pushState), which every
// bridge invocation parses and matches.
inline constexpr std::size_t kUrlLengthLimit = std::size_t{2} << 20;

// Parses `input` (UTF-8) against an optional base; nullopt when it is not a URL.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

// Parses `input` into one part of an existing URL, as the component setters do.
// False when the input is rejected, and for a path start that does not fit the
// URL: path_start when its path is opaque, opaque_path when it is not.
bool parse_into(std::string_view input, Url& url, StartState start);

std::string serialize(const Url& url);

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Percent-encodes the userinfo of `url` as the username and password setters do.
void set_username(Url& url, std::string_view value);
void set_password(Url& url, std::string_view value);

}  // namespace kavru::url
