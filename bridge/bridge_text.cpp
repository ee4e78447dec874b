/*
 * Reads media types and decimal numbers strictly: the whole text has to fit the form, or the
 * result is nullopt.
 */
#include "bridge/bridge_text.h"

#include <algorithm>
#include <cctype>

#include "common/http_fields.h"

namespace kavru {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Moves one index over type, slash, subtype and parameters. Parameters must be well formed but are
// then dropped: "Text/HTML; charset=utf-8" gives "text/html".
std::optional<MediaType> parse_media_type(std::string_view text) {
  auto skip_spaces = [&](std::size_t& i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  auto token = [&](std::size_t& i) {
    std::size_t start = i;
    while (i < text.size() && is_token_character(text[i])) ++i;
    return text.substr(start, i - start);
  };
  std::size_t i = 0;
  skip_spaces(i);
  std::string_view type = token(i);
  if (type.empty() || i >= text.size() || text[i] != '/') return std::nullopt;
  ++i;
  std::string_view subtype = token(i);
  if (subtype.empty()) return std::nullopt;
  skip_spaces(i);
  while (i < text.size()) {
    if (text[i] != ';') return std::nullopt;
    ++i;
    skip_spaces(i);
    // A semicolon with nothing after it is accepted, as in "text/plain;".
    if (i == text.size()) break;
    if (token(i).empty() || i >= text.size() || text[i] != '=') return std::nullopt;
    ++i;
    if (i < text.size() && text[i] == '"') {
      // A backslash skips two characters so that an escaped quote does not end the value. That
      // step can pass the end of the text, hence the >= below.
      ++i;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      if (i >= text.size()) return std::nullopt;
      ++i;
    } else if (token(i).empty()) {
      return std::nullopt;
    }
    skip_spaces(i);
  }
  return MediaType{lowered(type) + "/" + lowered(subtype)};
}

std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps value within 32 bits before the next multiplication, so the
    // 64-bit arithmetic cannot overflow however long the text is.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace kavru
