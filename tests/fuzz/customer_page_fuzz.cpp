// The customer display's navigation rule, over any address a page can ask
// for, and its page address, over any POS address and path.
#include <string>

#include "policy/customer_page.h"
#include "tests/fuzz/fuzz_input.h"
#include "url/origin.h"

namespace {

using kavru::fuzz::require;
namespace customer = kavru::customer;
namespace url = kavru::url;

constexpr const char* kPos = "https://pos.example/";

}  // namespace

// Fields: a navigation's address, a POS address, a path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto fields = kavru::fuzz::split_fields(data, size, 3);
  // Nothing but the POS origin, the program's own pages and a frame's empty
  // document gets through.
  if (customer::navigation_verdict(fields[0], kPos) == customer::NavigationVerdict::allow) {
    const std::string origin = url::allowed_origin(fields[0]);
    require(origin == "https://pos.example" || origin == url::kLocalOrigin ||
                fields[0] == "about:blank" || fields[0] == "about:srcdoc",
            "an allowed navigation stays on the POS origin");
  }
  // The page's address is on the POS origin, whatever the path.
  auto address = customer::page_address(fields[1], fields[2]);
  if (address) {
    require(url::is_pos_origin(*address, fields[1]), "the customer page is on the POS origin");
    require(address->starts_with(url::allowed_origin(fields[1]) + "/"),
            "the customer page is a path of the POS origin");
  }
  return 0;
}
