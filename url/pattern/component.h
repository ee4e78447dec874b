#pragma once
// One compiled component of a URL pattern: its normalized pattern text and the
// regular expression that decides matches.
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "url/pattern/parser.h"

namespace kavru::url {

struct Component {
  std::string pattern;
  std::regex regexp;
  std::vector<std::string> group_names;
  bool has_regexp_groups = false;
  std::vector<bool> empty_is_unset;  // per group: an empty capture means "did not take part"
  // Most patterns are fixed text, perhaps ending in "*". Those are matched
  // by comparing text: std::regex costs far more per character of input.
  struct Literal {
    std::string text;
    bool then_anything = false;
  };
  std::optional<Literal> literal;
};

using Canonicalizer = std::function<std::string(std::string_view)>;

// Throws PatternError when the pattern or its regular expression is invalid.
Component compile_component(std::string_view input, const Canonicalizer& canonicalize,
                            const PatternOptions& options);

// The captured groups when `input` matches, in group-name order.
std::optional<std::vector<std::optional<std::string>>> exec_component(const Component& component,
                                                                      std::string_view input);

// Whether `input` matches, without copying out what the groups captured.
// Throws what the regular expression engine throws.
bool component_matches(const Component& component, std::string_view input);

bool matches_special_scheme(const Component& protocol);

}  // namespace kavru::url
