#pragma once
// The one character set of names page script gives the shell: window and
// web view labels, and event names.
#include <algorithm>
#include <string_view>

namespace kavru {

// ASCII letters and digits, "-", "/", ":" and "_".
constexpr bool is_label_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '/' || c == ':' || c == '_';
}

constexpr bool has_only_label_characters(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_label_character);
}

}  // namespace kavru
