#pragma once
// The answer to one request of a custom URL scheme (the local origin or the
// bridge endpoint), built by the core; a platform only copies it into its web
// view's response object.
#include <string>
#include <string_view>

#include "common/http_fields.h"

namespace kavru {

struct SchemeResponse {
  int status = 200;
  // Content-Type, when there is a body type, is among them, so that page
  // script can read it like any other header.
  HeaderMap headers;
  std::string body;
};

// A 500 answer carrying `message` as plain text, with the given
// Access-Control-Allow-Origin (none when empty or not a valid header value).
SchemeResponse plain_text_failure(std::string message, std::string_view allowed_origin);

}  // namespace kavru
