/*
 * Brings the components of a URL or a pattern into one form and fills gaps from a base URL. Apart
 * from the IPv6 one, the canonicalizers let the URL code write the value into a throwaway URL and
 * read the finished field back, so both sides of a match are spelled alike. process_init settles
 * the protocol first, because the rules for host, port and pathname depend on it. For the pattern
 * kind it leaves given values uncanonicalized, since they may hold pattern syntax that the URL
 * parser would misread.
 */
#include "url/pattern/init.h"

#include "url/pattern/parser.h"
#include "url/url.h"
#include "url/url_text.h"

namespace kavru::url {
namespace {

[[noreturn]] void reject(std::string_view component, std::string_view value) {
  throw PatternError("invalid " + std::string(component) + " \"" + std::string(value) + "\"");
}

url::Url dummy_special_url() { return *url::parse("https://dummy.invalid/"); }

// In a pattern the leading slash may be escaped or open a group, so "\/a" and "{/a}?" are absolute
// too. In a URL those characters have no such meaning.
bool is_absolute_pathname(std::string_view input, InitKind kind) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (kind == InitKind::url || input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// Base URL text is literal: for a pattern it is escaped, or a "*" in the base path would turn into
// a wildcard.
std::string base_url_text(std::string_view input, InitKind kind) {
  return kind == InitKind::pattern ? escape_pattern_text(input) : std::string(input);
}

std::string strip_prefix(std::string_view value, char c) {
  if (!value.empty() && value[0] == c) value.remove_prefix(1);
  return std::string(value);
}

}  // namespace

std::string escape_pattern_text(std::string_view input) {
  return url::to_utf8(escape_pattern_string(url::to_code_points(input)));
}

// The added host makes a whole address of the scheme, which the parser returns in lower case:
// "HTTPS" gives "https".
std::string canonicalize_protocol(std::string_view value) {
  if (value.empty()) return {};
  auto parsed = url::parse(std::string(value) + "://dummy.invalid/");
  if (!parsed) reject("protocol", value);
  return parsed->scheme;
}

std::string canonicalize_username(std::string_view value) {
  if (value.empty()) return {};
  // The setters report no failure to this code, so no user name or password is rejected.
  url::Url dummy;
  url::set_username(dummy, value);
  return dummy.username;
}

std::string canonicalize_password(std::string_view value) {
  if (value.empty()) return {};
  url::Url dummy;
  url::set_password(dummy, value);
  return dummy.password;
}

std::string canonicalize_hostname(std::string_view value,
                                  std::optional<std::string_view> protocol) {
  if (value.empty()) return {};
  // As the host setter does: tabs and newlines are dropped, and the host
  // ends at the first path, query or fragment delimiter.
  url::Url dummy = dummy_special_url();
  // The scheme decides which host rules apply; without one, those of the dummy's https hold.
  if (protocol && !protocol->empty()) dummy.scheme = std::string(*protocol);
  if (!url::parse_into(value, dummy, url::StartState::hostname)) reject("hostname", value);
  return dummy.host.value_or("");
}

// Checks characters, not the address, so a piece such as "[2001:" passes; letters are lowered,
// "[::AB]" to "[::ab]".
std::string canonicalize_ipv6_hostname(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (!url::is_ascii_hex(static_cast<unsigned char>(c)) && c != '[' && c != ']' && c != ':')
      reject("IPv6 hostname", value);
    out.push_back(static_cast<char>(url::ascii_lower(static_cast<unsigned char>(c))));
  }
  return out;
}

std::string canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return {};
  // As the port setter does: the port is the leading digits; a value with
  // none is refused.
  url::Url dummy = dummy_special_url();
  // An absent protocol clears the dummy's https, so "443" stays "443". With "https" it is the
  // default port and gives an empty string.
  dummy.scheme = protocol ? std::string(*protocol) : std::string();
  if (!url::parse_into(value, dummy, url::StartState::port)) reject("port", value);
  return dummy.port ? std::to_string(*dummy.port) : std::string();
}

std::string canonicalize_pathname(std::string_view value) {
  if (value.empty()) return {};
  bool leading_slash = value[0] == '/';
  std::string modified = leading_slash ? std::string(value) : "/-" + std::string(value);
  url::Url dummy = dummy_special_url();
  dummy.path.clear();
  if (!url::parse_into(modified, dummy, url::StartState::path_start)) reject("pathname", value);
  std::string result = dummy.path;
  if (leading_slash) return result;
  // Dot segments that climb above the start also removed the stand-in
  // segment: such a relative pathname has no canonical form of its own.
  if (result.compare(0, 2, "/-") != 0) reject("pathname", value);
  return result.substr(2);
}

// An opaque path has no segments, so "a/../b" keeps its dots here, unlike in
// canonicalize_pathname.
std::string canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return {};
  url::Url dummy;
  dummy.has_opaque_path = true;
  if (!url::parse_into(value, dummy, url::StartState::opaque_path)) reject("pathname", value);
  return dummy.path;
}

std::string canonicalize_search(std::string_view value) {
  if (value.empty()) return {};
  url::Url dummy = dummy_special_url();
  // Present but empty, for the parser to fill; the same goes for the fragment in
  // canonicalize_hash.
  dummy.query = "";
  if (!url::parse_into(value, dummy, url::StartState::query)) reject("search", value);
  return dummy.query.value_or("");
}

std::string canonicalize_hash(std::string_view value) {
  if (value.empty()) return {};
  url::Url dummy = dummy_special_url();
  dummy.fragment = "";
  if (!url::parse_into(value, dummy, url::StartState::fragment)) reject("hash", value);
  return dummy.fragment.value_or("");
}

UrlPatternInit process_init(const UrlPatternInit& init, InitKind kind) {
  UrlPatternInit result;
  // A URL has a value for each component, if an empty one. For a pattern, a component that nobody
  // gave stays unset.
  if (kind == InitKind::url) {
    for (UrlComponent c : kUrlComponents) result[c] = "";
  }
  auto has = [&](std::initializer_list<UrlComponent> list) {
    for (UrlComponent c : list)
      if (init[c]) return true;
    return false;
  };
  using C = UrlComponent;
  std::optional<url::Url> base;
  if (init.base_url) {
    base = url::parse(*init.base_url);
    if (!base) throw PatternError("invalid base URL \"" + *init.base_url + "\"");
    if (!init.protocol) result.protocol = base_url_text(base->scheme, kind);
    // A pattern does not inherit the user name or password of its base; they stay unset unless
    // given.
    if (kind != InitKind::pattern && !has({C::protocol, C::hostname, C::port, C::username}))
      result.username = base_url_text(base->username, kind);
    if (kind != InitKind::pattern &&
        !has({C::protocol, C::hostname, C::port, C::username, C::password}))
      result.password = base_url_text(base->password, kind);
    if (!has({C::protocol, C::hostname}))
      result.hostname = base_url_text(base->host.value_or(""), kind);
    if (!has({C::protocol, C::hostname, C::port}))
      result.port = base->port ? std::to_string(*base->port) : std::string();
    if (!has({C::protocol, C::hostname, C::port, C::pathname}))
      result.pathname = base_url_text(base->path, kind);
    if (!has({C::protocol, C::hostname, C::port, C::pathname, C::search}))
      result.search = base_url_text(base->query.value_or(""), kind);
    if (!has({C::protocol, C::hostname, C::port, C::pathname, C::search, C::hash}))
      result.hash = base_url_text(base->fragment.value_or(""), kind);
  }
  const bool as_pattern = kind == InitKind::pattern;
  if (init.protocol) {
    std::string value = *init.protocol;
    if (!value.empty() && value.back() == ':') value.pop_back();
    result.protocol = as_pattern ? value : canonicalize_protocol(value);
  }
  if (init.username)
    result.username = as_pattern ? *init.username : canonicalize_username(*init.username);
  if (init.password)
    result.password = as_pattern ? *init.password : canonicalize_password(*init.password);
  // Read after the step above, so it holds the given protocol, else the base's, else nothing.
  std::string protocol = result.protocol.value_or("");
  if (init.hostname)
    result.hostname = as_pattern ? *init.hostname : canonicalize_hostname(*init.hostname, protocol);
  if (init.port) result.port = as_pattern ? *init.port : canonicalize_port(*init.port, protocol);
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname replaces what follows the last "/" of the base path: "/a/b/c" with
    // "../d" joins to "/a/b/../d", which canonicalizes to "/a/d" for a URL. Joining has to come
    // first, as the dots need the base's segments.
    if (base && !base->has_opaque_path && !is_absolute_pathname(pathname, kind)) {
      std::string base_path = base_url_text(base->path, kind);
      auto slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    if (as_pattern) {
      result.pathname = pathname;
    } else if (protocol.empty() || url::is_special_scheme(protocol)) {
      result.pathname = canonicalize_pathname(pathname);
    } else {
      result.pathname = canonicalize_opaque_pathname(pathname);
    }
  }
  if (init.search) {
    // Strips before canonicalizing, so "?q=1" and "q=1" give the same search.
    std::string value = strip_prefix(*init.search, '?');
    result.search = as_pattern ? value : canonicalize_search(value);
  }
  if (init.hash) {
    std::string value = strip_prefix(*init.hash, '#');
    result.hash = as_pattern ? value : canonicalize_hash(value);
  }
  return result;
}

}  // namespace kavru::url
