#pragma once
// The answer to one request of a custom URL scheme (the local origin or the
// bridge endpoint), built by the core; a platform only copies it into its web
// view's response object.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavru {

struct SchemeResponse {
  int status = 200;
  // In the order they were added; Content-Type, when there is a body type,
  // is among them, so that page script can read it like any other header.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The value of the first header named `name` (exact case), or nullptr.
  const std::string* header(std::string_view name) const;
  void add_header(std::string name, std::string value);
};

// A 500 answer carrying `message` as plain text, with the given
// Access-Control-Allow-Origin (none when empty).
SchemeResponse plain_text_failure(std::string message, std::string_view allowed_origin);

}  // namespace kavru
