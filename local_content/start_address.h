#pragma once
#include <string>

#include "config/window_config.h"

namespace kavru {

// The address a window loads first. A local page is a path of the local
// origin, however it is written: the web view would take a bare "index.html"
// for an address of its own and fail to load it. Any other address is loaded
// as it stands.
std::string start_address(const WindowUrl& url);

}  // namespace kavru
