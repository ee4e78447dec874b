#include "url/redacted_address.h"

namespace kavru::url {

namespace {

constexpr std::string_view kSchemeEnd = "://";

}  // namespace

std::string redacted_address(std::string_view address) {
  // The query and the fragment go first, whatever they hold: a token is as
  // often in one as in the other.
  address = address.substr(0, address.find_first_of("?#"));
  const auto scheme_end = address.find(kSchemeEnd);
  const std::size_t rest =
      scheme_end == std::string_view::npos ? 0 : scheme_end + kSchemeEnd.size();
  std::string shown(address.substr(0, rest));
  std::string_view after = address.substr(rest);
  // A password may hold a "/" or a ":" written as they are, so the user
  // info runs to the last "@", wherever the host seems to begin.
  if (const auto at = after.rfind('@'); at != std::string_view::npos) after.remove_prefix(at + 1);
  shown += after;
  return shown;
}

}  // namespace kavru::url
