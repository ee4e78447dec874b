/*
 * Strict readers for the text that reaches the bridge from outside, plus helpers for logging and
 * comparing it. The parsers take a whole text or return nullopt, with no partial results.
 * Classification goes by byte, and bytes are made unsigned where a negative char would give a
 * wrong answer.
 */
#include "shell/bridge_text.h"

#include <algorithm>
#include <cctype>

#include "common/http_fields.h"
#include "common/text_decoding.h"

namespace kavru {

namespace {

// std::tolower is undefined for negative values other than EOF, which a plain char above 0x7f can
// be.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<ParsedUrl> parse_absolute_url(std::string_view text) {
  auto parsed = url::parse(text);
  if (!parsed) return std::nullopt;
  // Hosts of custom schemes are opaque and keep their case; origins compare
  // them case-insensitively all the same.
  std::string host = lowered(parsed->host.value_or(""));
  return ParsedUrl{std::move(host), std::move(*parsed)};
}

// Decoding comes first because one character may span several escapes: "%C3%A9" is a single é,
// while "%FF" alone becomes U+FFFD.
std::string percent_decode_lossy(std::string_view text) { return utf8_lossy(percent_decode(text)); }

// An empty value passes, so callers that need content have to check for it themselves.
bool is_visible_ascii(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return c == '\t' || (b >= 0x20 && b < 0x7f);
  });
}

// Parameters are checked for form and then dropped: " Text/HTML ; a=b" gives "text/html". Spaces
// are accepted around ";" but not around "/" or "=".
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
    // A trailing ";" with nothing after it is accepted.
    if (i == text.size()) break;
    if (token(i).empty() || i >= text.size() || text[i] != '=') return std::nullopt;
    ++i;
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      // A backslash skips two characters and may step past the end, hence ">=". Either way the
      // closing quote is missing.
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
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
    // Leading zeros are fine; "+" alone is not a number.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string escape_for_log_line(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out.push_back('\\');
      out.push_back(c);
    } else if (b >= 0x20 && b < 0x7f) {
      out.push_back(c);
    } else {
      // Always two hex digits: a line feed becomes \x0a, and a UTF-8 character is written byte by
      // byte.
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

bool constant_time_equals(std::string_view a, std::string_view b) {
  // Every byte of the longer text is looked at, whatever the contents.
  std::size_t length = std::max(a.size(), b.size());
  // Shorter text is padded with zero bytes below, so without this "a" would equal "a" followed by
  // a zero byte.
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < length; ++i) {
    auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    // Differences are gathered with "or", so a later match cannot clear an earlier mismatch.
    difference |= static_cast<unsigned char>(x ^ y);
  }
  // Keep the compiler from turning the loop into an early-exit comparison.
  volatile unsigned char result = difference;
  return result == 0;
}

}  // namespace kavru
