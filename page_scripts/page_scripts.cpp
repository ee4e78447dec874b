#include "page_scripts/page_scripts.h"

namespace kavru {

std::string js_json_parse_expression(const nlohmann::json& value) {
  std::string json_text = value.dump();
  std::string out = "JSON.parse('";
  for (char c : json_text) {
    if (c == '\\' || c == '\'') out.push_back('\\');
    out.push_back(c);
  }
  out += "')";
  return out;
}

std::string build_transport_script(std::string_view /*invoke_key*/) {
  // TODO(bridge): fill the transport template.
  return {};
}

}  // namespace kavru
