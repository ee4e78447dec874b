#pragma once
// HTTP dates, as servers send them in headers such as Retry-After.
#include <chrono>
#include <optional>
#include <string_view>

namespace kavru {

// The three HTTP-date forms: "Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994";
// nullopt for anything else.
std::optional<std::chrono::system_clock::time_point> parse_http_date(std::string_view text);

}  // namespace kavru
