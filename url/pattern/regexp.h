#pragma once
// Group expressions of URL patterns are JavaScript expressions with the
// Unicode sets ('v') flag; std::regex reads a narrower ECMAScript grammar.
// These check the one and rewrite it into the other.
#include <cstddef>
#include <string>
#include <string_view>

namespace kavru::url {

// Throws PatternError where the 'v' flag rejects what std::regex would take.
void check_unicode_sets_syntax(std::u32string_view js);

// The same expression for std::regex: "[^]", named groups and class set
// operations spelt in what it understands. Throws PatternError on a class
// that does not close or nests too deep.
std::string to_std_regex(std::u32string_view js);

// Deepest nesting of groups in the expression, escapes and classes aside.
std::size_t group_depth(std::u32string_view js);

}  // namespace kavru::url
