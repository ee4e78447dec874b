#pragma once
// The page initialisation scripts, compiled in from the .js files beside this
// header, and the filling of their value placeholders.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kavru {

// A script expression that yields `value`: JSON.parse of a single-quoted
// string holding its JSON text, with backslashes and single quotes escaped.
std::string js_json_parse_expression(const nlohmann::json& value);

// The transport script with the invoke key, the OS name and the channel-fetch
// command filled in. Made once at start-up.
std::string build_transport_script(std::string_view invoke_key);

}  // namespace kavru
