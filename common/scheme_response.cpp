#include "common/scheme_response.h"

namespace kavru {

const std::string* SchemeResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

void SchemeResponse::add_header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
}

SchemeResponse plain_text_failure(std::string message, std::string_view allowed_origin) {
  SchemeResponse response;
  response.status = 500;
  response.add_header("Content-Type", "text/plain");
  if (!allowed_origin.empty())
    response.add_header("Access-Control-Allow-Origin", std::string(allowed_origin));
  response.body = std::move(message);
  return response;
}

}  // namespace kavru
