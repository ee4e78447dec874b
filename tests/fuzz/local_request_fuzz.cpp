// Local content: any URL a page can ask of the local origin, answered from
// the compiled-in asset table with the program's security settings.
#include <string>

#include "config/app_config.h"
#include "local_content/asset_table.h"
#include "local_content/serve_local_request.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using kavru::fuzz::require;

constexpr std::string_view kAllowedOrigin = "https://pos.kavru.uz";

bool is_clean_header_text(std::string_view text) {
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

}  // namespace

// The whole input is the URL.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const kavru::SchemeResponse response = kavru::serve_local_request(
      url, kAllowedOrigin, kavru::compiled_asset_table(), kavru::app_config().security);
  const std::string* allow = response.headers.find("Access-Control-Allow-Origin");
  require(allow && *allow == kAllowedOrigin, "every answer carries the allowed origin");
  for (const auto& [name, value] : response.headers.fields()) {
    require(!name.empty() && is_clean_header_text(name) && is_clean_header_text(value),
            "header fields cannot be split");
  }
  return 0;
}
