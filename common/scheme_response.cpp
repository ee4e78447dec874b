#include "common/scheme_response.h"

namespace kavru {

SchemeResponse plain_text_failure(std::string message, std::string_view allowed_origin) {
  SchemeResponse response;
  response.status = 500;
  response.headers.add("Content-Type", "text/plain");
  if (!allowed_origin.empty()) {
    response.headers.add("Access-Control-Allow-Origin", std::string(allowed_origin));
  }
  response.body = std::move(message);
  return response;
}

}  // namespace kavru
