/*
 * Builds the customer display's address from a configured path and judges its later navigations.
 * Both rest on url::is_pos_origin, so an address page_address returns is also one
 * navigation_verdict allows for the same POS address.
 */
#include "policy/customer_page.h"

#include "url/origin.h"

namespace kavru::customer {

Result<std::string> page_address(std::string_view pos_url, std::string_view path) {
  // "//host/..." would be an address of another host, "/\host" is read as
  // one by browsers.
  if (!path.starts_with('/') || path.starts_with("//") || path.starts_with("/\\")) {
    return Error{"the customer display's page is a path such as /customer-display"};
  }
  // Spaces, control characters and non-ASCII bytes must come percent-encoded: "/a b" is refused,
  // "/a%20b" passes.
  for (char c : path) {
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f ||
        c == '\\' || c == '#') {
      return Error{"the customer display's path has a character a path may not have"};
    }
  }
  const std::string origin = url::allowed_origin(pos_url);
  if (origin == "null") return Error{"the POS address has no origin"};
  std::string address = origin + std::string(path);
  if (!url::is_pos_origin(address, pos_url)) {
    return Error{"the customer display's page is not on the POS origin"};
  }
  return address;
}

NavigationVerdict navigation_verdict(std::string_view uri, std::string_view pos_url) {
  if (url::is_pos_origin(uri, pos_url)) return NavigationVerdict::allow;
  if (url::allowed_origin(uri) == url::kLocalOrigin) return NavigationVerdict::allow;
  // Compared whole, so another about: address, or about:blank with a fragment, is not let through
  // here.
  if (uri == "about:blank" || uri == "about:srcdoc") return NavigationVerdict::allow;
  return NavigationVerdict::refuse;
}

}  // namespace kavru::customer
