#pragma once
// Label patterns of grants: `*` any run of characters, `?` one character,
// `[...]` one character of a set (ranges with `-`, negation with `!` or `^`).
// Matched case-sensitively against the whole label.
#include <string_view>

namespace kavru {

bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace kavru
