/*
 * Converts URL text between UTF-8 and code points, and percent-encodes it. to_utf8 and
 * percent_encode share one shape: copy a run of plain characters in bulk, then hand the one that
 * ended it to append_utf8 or append_percent_encoded. Which characters a set encodes is decided in
 * encodes(), worked out at compile time into kEncodeTable and looked up through in_encode_set.
 */
#include "shell/acl/url_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/text_decoding.h"

namespace kavru::url {

std::u32string to_code_points(std::string_view s) {
  // Never more code points than bytes; written by index, as long URLs make
  // this a hot loop.
  std::u32string out(s.size(), U'\0');
  std::size_t written = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto byte = static_cast<unsigned char>(s[i]);
    if (byte < 0x80) {
      out[written++] = byte;
      ++i;
      continue;
    }
    // The step's length must be at least 1, or the loop would stay on this byte and write past the
    // end of `out`.
    const Utf8Step step = read_utf8(s, i);
    out[written++] = step.code_point;
    i += step.length;
  }
  // Cuts the unused tail: "é" is two bytes but one code point.
  out.resize(written);
  return out;
}

// Expects a code point of at most 0x10FFFF. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 |
// 0x02 and 0x80 | 0x2C give E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string to_utf8(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (std::size_t i = 0; i < cps.size();) {
    // ASCII runs, most of any URL, are narrowed in one go.
    std::size_t end = i;
    while (end < cps.size() && cps[end] < 0x80) ++end;
    // Kept as an index, since the resize may move the buffer and leave an earlier iterator
    // dangling.
    const std::size_t old = out.size();
    out.resize(old + (end - i));
    std::transform(cps.begin() + static_cast<long>(i), cps.begin() + static_cast<long>(end),
                   out.begin() + static_cast<long>(old),
                   [](char32_t c) { return static_cast<char>(c); });
    // Stepping past this character keeps the loop moving even when the run before it was empty.
    if (end < cps.size()) append_utf8(out, cps[end++]);
    i = end;
  }
  return out;
}

namespace {

// From Query on, the sets grow by nesting: Path adds to Query, Userinfo to Path, and the last
// return to Userinfo. Fragment stands apart, with '`' but not '#', and SpecialQuery adds '\'' that
// the larger sets leave alone.
constexpr bool encodes(char32_t c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  if (set == EncodeSet::C0Control) return false;
  if (set == EncodeSet::Fragment) return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (set == EncodeSet::Query) return query;
  if (set == EncodeSet::SpecialQuery) return query || c == '\'';
  bool path = query || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
  if (set == EncodeSet::Path) return path;
  bool userinfo = path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
                  (c >= '[' && c <= '^') || c == '|';
  if (set == EncodeSet::Userinfo) return userinfo;
  return userinfo || c == '$' || c == '%' || c == '&' || c == '+' || c == ',';
}

// Bit `set` of entry `c`: whether that set encodes the ASCII character `c`.
constexpr auto kEncodeTable = [] {
  // One bit per set, so a byte holds eight at most. The loop ends at Component, which must stay
  // the last enumerator for each set to get its bit.
  std::array<std::uint8_t, 0x80> table{};
  for (char32_t c = 0; c < 0x80; ++c) {
    for (int set = 0; set <= static_cast<int>(EncodeSet::Component); ++set) {
      if (encodes(c, static_cast<EncodeSet>(set))) table[c] |= static_cast<std::uint8_t>(1u << set);
    }
  }
  return table;
}();

}  // namespace

bool in_encode_set(char32_t c, EncodeSet set) {
  // The range test comes first because the table has entries for ASCII only.
  return c >= 0x80 || ((kEncodeTable[c] >> static_cast<int>(set)) & 1) != 0;
}

// '%' is encoded by the Component set alone: there "%20" becomes "%2520", while the other sets
// leave it as it is.
void append_percent_encoded(std::string& out, char32_t c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  std::string bytes;
  append_utf8(bytes, c);
  static const char* hex = "0123456789ABCDEF";
  // The bytes are read as unsigned so that the shift gives an index from 0 to 15: "é" is C3 A9 and
  // comes out as "%C3%A9".
  for (unsigned char b : bytes) {
    out.push_back('%');
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
}

std::string percent_encode(std::u32string_view input, EncodeSet set) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size();) {
    // A run that needs no encoding, most of any URL, is copied in one go.
    std::size_t end = i;
    while (end < input.size() && !in_encode_set(input[end], set)) ++end;
    const std::size_t old = out.size();
    out.resize(old + (end - i));
    // Narrowing loses nothing, as whatever in_encode_set lets through is below 0x80.
    std::transform(input.begin() + static_cast<long>(i), input.begin() + static_cast<long>(end),
                   out.begin() + static_cast<long>(old),
                   [](char32_t c) { return static_cast<char>(c); });
    // With the Path set, "a b" goes out as "a", then "%20" from here, then "b" on the next turn.
    if (end < input.size()) append_percent_encoded(out, input[end++], set);
    i = end;
  }
  return out;
}

}  // namespace kavru::url
