#pragma once
// Text helpers shared by the URL parser and the URL pattern compiler: UTF-8
// to code points and back, and percent-encoding.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavru::url {

// Invalid UTF-8 decodes to U+FFFD, as a browser would see it.
std::u32string to_code_points(std::string_view utf8);
std::string to_utf8(std::u32string_view code_points);
void append_utf8(std::string& out, char32_t code_point);

// `utf8` itself when it is valid UTF-8; otherwise a copy in `storage` with
// each invalid sequence replaced by U+FFFD, as a browser would see it.
std::string_view valid_utf8(std::string_view utf8, std::string& storage);

// Which code points a URL component must percent-encode.
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo, component };

namespace detail {
constexpr bool encodes(char32_t c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  if (set == EncodeSet::c0_control) return false;
  if (set == EncodeSet::fragment) return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (set == EncodeSet::query) return query;
  if (set == EncodeSet::special_query) return query || c == '\'';
  bool path = query || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
  if (set == EncodeSet::path) return path;
  bool userinfo = path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
                  (c >= '[' && c <= '^') || c == '|';
  if (set == EncodeSet::userinfo) return userinfo;
  return userinfo || c == '$' || c == '%' || c == '&' || c == '+' || c == ',';
}

// Bit `set` of entry `c`: whether that set encodes the ASCII character `c`.
inline constexpr auto kEncodeTable = [] {
  std::array<std::uint8_t, 0x80> table{};
  for (char32_t c = 0; c < 0x80; ++c) {
    for (int set = 0; set <= static_cast<int>(EncodeSet::component); ++set) {
      if (encodes(c, static_cast<EncodeSet>(set))) table[c] |= static_cast<std::uint8_t>(1u << set);
    }
  }
  return table;
}();
}  // namespace detail

// Inline: the parser asks this for every character of a long URL.
inline bool in_encode_set(char32_t c, EncodeSet set) {
  return c >= 0x80 || ((detail::kEncodeTable[c] >> static_cast<int>(set)) & 1) != 0;
}
void append_percent_encoded(std::string& out, char32_t c, EncodeSet set);
// Appends `utf8` percent-encoded; an invalid sequence is encoded as U+FFFD.
void append_percent_encoded(std::string& out, std::string_view utf8, EncodeSet set);
std::string percent_encode(std::string_view utf8, EncodeSet set);

inline bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_hex(char32_t c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline char32_t ascii_lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

}  // namespace kavru::url
