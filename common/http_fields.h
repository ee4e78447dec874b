#pragma once
// HTTP header fields as the bridge endpoint and the local origin handle them.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavru {

// Header fields in the order received or added; names compare
// case-insensitively.
class HeaderMap {
 public:
  void add(std::string name, std::string value);
  // The first value under `name`, or nullptr.
  const std::string* find(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// A character of an HTTP token (header names, media type parts): ASCII
// letters, digits and "!#$%&'*+-.^_`|~".
constexpr bool is_token_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A non-empty run of token characters.
bool is_token(std::string_view text);

// A header value: visible ASCII, obs-text, spaces and tabs; no control
// character that could end the field or the header block.
bool valid_header_value(std::string_view value);

// Header values must be visible ASCII; tab and space are allowed.
bool is_visible_ascii(std::string_view value);

}  // namespace kavru
