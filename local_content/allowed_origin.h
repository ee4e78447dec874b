#pragma once
#include <string>
#include <string_view>

namespace kavru {

// The origin a web view's local responses admit, from its start address:
// "null" for a data URL or an address without a host, else
// scheme "://" host, plus ":" port when the port is not the scheme's default.
std::string allowed_origin(std::string_view start_address);

}  // namespace kavru
