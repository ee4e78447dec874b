#include "common/scheme_response.h"

#include "common/http_fields.h"

namespace kavru {

SchemeResponse plain_text_failure(std::string message, std::string_view allowed_origin) {
  SchemeResponse response;
  response.status = 500;
  response.headers.add("Content-Type", "text/plain");
  // An origin that could not stand in a header is left out, not sent broken.
  if (!allowed_origin.empty() && valid_header_value(allowed_origin)) {
    response.headers.add("Access-Control-Allow-Origin", std::string(allowed_origin));
  }
  response.body = std::move(message);
  return response;
}

}  // namespace kavru
