#pragma once
// JSON text from pages, read within bounds, and JSON text handed back to them.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kavru {

// JSON that pages send may nest arrays and objects this many levels deep;
// deeper text fails to parse before any value is built.
inline constexpr std::size_t kJsonNestingLimit = 256;

// The parsed value, or the parser's message (or the nesting refusal).
Result<nlohmann::json> parse_page_json(std::string_view text);

// Page script reads these texts, so they must be valid UTF-8 whatever bytes
// went into them (a parse error quotes the offending bytes).
std::string json_text(const nlohmann::json& value);

}  // namespace kavru
