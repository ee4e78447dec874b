#pragma once
// Splits a constructor string ("https://*.example.com/*") into the pattern
// text of each component.
#include <string_view>

#include "url/pattern/pattern.h"

namespace kavru::url {

// Throws PatternError when the protocol part is not a valid pattern.
UrlPatternInit parse_constructor_string(std::string_view input);

}  // namespace kavru::url
