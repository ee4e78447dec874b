#pragma once
// The customer display's page: its address on the POS application's origin,
// and where that page may go. It shows the customer what the POS page sends
// it; it never leaves the POS origin, so a link or a script cannot put some
// other site in front of the customer.
#include <string>
#include <string_view>

#include "common/result.h"

namespace kavru::customer {

// The label of the customer display's window and web view: the capability
// table grants it nothing.
inline constexpr std::string_view kLabel = "customer";

// The address of the page at `path` (from the build settings) on the origin
// of `pos_url`. The error says why the path is not one on that origin.
Result<std::string> page_address(std::string_view pos_url, std::string_view path);

enum class NavigationVerdict { allow, refuse };

// A navigation of the customer display, of its page or of a frame in it, to
// `uri`: allowed to the POS origin (of `pos_url`), to the program's own
// pages, which it shows when the POS origin cannot be reached or the page
// keeps crashing, and to a frame's empty document (about:blank,
// about:srcdoc), which has its parent's origin; refused anywhere else. Frames
// are held to the same rule as the page because a navigation decision does
// not say which frame it is for.
NavigationVerdict navigation_verdict(std::string_view uri, std::string_view pos_url);

}  // namespace kavru::customer
