#pragma once
// Answers one request of the local content scheme from the asset table.
#include <string>
#include <string_view>

#include "common/scheme_response.h"
#include "config/app_config.h"
#include "local_content/asset_table.h"

namespace kavru {

// Pure: the response to `url` for a web view whose allowed origin is
// `allowed_origin`. Every response carries Access-Control-Allow-Origin.
SchemeResponse serve_local_request(std::string_view url, std::string_view allowed_origin,
                                   const AssetTable& assets, const SecurityConfig& security);

}  // namespace kavru
