/*
 * Keeps header fields in a list searched from the front, and checks names and values byte by byte.
 * Case folding is ASCII only, independent of the locale.
 */
#include "common/http_fields.h"

#include <algorithm>

namespace kavru {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

}  // namespace

void HeaderMap::add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

// The pointer leads into `fields_`, so a later `add` may invalidate it.
const std::string* HeaderMap::find(std::string_view name) const {
  for (const auto& [field, value] : fields_) {
    if (ascii_iequals(field, name)) return &value;
  }
  return nullptr;
}

bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_token_character);
}

bool valid_header_value(std::string_view value) {
  // Unsigned, so that bytes from 0x80 up pass instead of comparing as negative.
  for (unsigned char c : value) {
    if (c != '\t' && (c < 0x20 || c == 0x7F)) return false;
  }
  return true;
}

// Unlike valid_header_value, rejects bytes from 0x80 up; an empty value passes both.
bool is_visible_ascii(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return c == '\t' || (b >= 0x20 && b < 0x7f);
  });
}

}  // namespace kavru
