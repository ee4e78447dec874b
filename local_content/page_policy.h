#pragma once
// The Content-Security-Policy of one served local page: nonces for the
// page's placeholders and the hash sources of the asset table.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "local_content/asset_table.h"

namespace kavru {

// Written as an element's nonce attribute value in a local page; each
// occurrence is replaced by a fresh nonce when the page is served.
inline constexpr std::string_view kScriptNoncePlaceholder = "KAVRU_SCRIPT_NONCE_3a58e0f71c2d";
inline constexpr std::string_view kStyleNoncePlaceholder = "KAVRU_STYLE_NONCE_9d41c7e2b86f";

// Directive name to its sources, in order.
using PolicyMap = std::unordered_map<std::string, std::vector<std::string>>;

// Splits at ";", trims, splits at single spaces; a later directive of the
// same name replaces the earlier one. Never fails.
PolicyMap parse_policy(std::string_view policy);

// "name source source; name source" in the map's order.
std::string render_policy(const PolicyMap& policy);

struct PolicedPage {
  std::string page;
  std::string header;  // the Content-Security-Policy value
};

// One nonce: 8 bytes of the system's random source; nullopt when it fails.
using NonceSource = std::function<std::optional<std::uint64_t>()>;
std::optional<std::uint64_t> system_nonce();

// Replaces every placeholder of `page` by its own nonce and extends the
// policy with those nonces and `hashes`. Fails only when no nonce can be drawn.
Result<PolicedPage> apply_page_policy(std::string_view page, std::string_view policy,
                                      const std::vector<HashSource>& hashes,
                                      const NonceSource& nonce = system_nonce);

}  // namespace kavru
