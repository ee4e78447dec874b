#include "local_content/allowed_origin.h"

#include <cctype>

#include "url/url.h"

namespace kavru {

std::string allowed_origin(std::string_view start_address) {
  auto parsed = url::parse(start_address);
  if (!parsed || parsed->scheme == "data" || !parsed->host || parsed->host->empty()) {
    return "null";
  }
  // The parser has dropped user info and a port that is the scheme's default;
  // hosts of custom schemes are opaque and keep their case, so lower it here.
  std::string origin = parsed->scheme + "://";
  for (char c : *parsed->host)
    origin += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (parsed->port) origin += ":" + std::to_string(*parsed->port);
  return origin;
}

}  // namespace kavru
