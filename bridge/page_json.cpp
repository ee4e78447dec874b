#include "bridge/page_json.h"

namespace kavru {

namespace {

using nlohmann::json;

// Whether some array or object in `text` opens more than `limit` levels deep.
// Counted without recursion and before parsing, so that no deeper value ever
// exists to be copied, dumped or destroyed recursively.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character, which may be a quote
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::string json_text(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<json> parse_page_json(std::string_view text) {
  if (nests_deeper_than(text, kJsonNestingLimit)) {
    return Error{"JSON nested more than " + std::to_string(kJsonNestingLimit) + " levels deep"};
  }
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    return Error{e.what()};
  }
}

}  // namespace kavru
