#include "url/pattern/component.h"

#include <algorithm>

#include "url/pattern/pattern.h"
#include "url/pattern/regexp.h"
#include "url/url_text.h"

namespace kavru::url {
namespace {

void check_depth(std::u32string_view regexp, std::string_view input) {
  if (group_depth(regexp) > kUrlPatternNestingLimit)
    throw PatternError("pattern \"" + std::string(input) + "\" nests groups more than " +
                       std::to_string(kUrlPatternNestingLimit) + " deep");
}

void check_size(std::u32string_view regexp, std::string_view input) {
  if (regexp.size() > kUrlPatternExpressionLimit)
    throw PatternError("pattern \"" + std::string(input) + "\" makes an expression longer than " +
                       std::to_string(kUrlPatternExpressionLimit) + " characters");
  check_depth(regexp, input);
}

// The fixed text (and whether "*" follows it) when `parts` say no more.
std::optional<Component::Literal> literal_form(const std::vector<Part>& parts,
                                               const PatternOptions& options) {
  if (options.ignore_case) return std::nullopt;
  Component::Literal literal;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    if (part.modifier != Modifier::none) return std::nullopt;
    if (part.type == PartType::fixed_text) {
      literal.text += url::to_utf8(part.value);
    } else if (part.type == PartType::full_wildcard && i + 1 == parts.size() &&
               part.suffix.empty()) {
      literal.text += url::to_utf8(part.prefix);
      literal.then_anything = true;
    } else {
      return std::nullopt;
    }
  }
  return literal;
}

bool literal_matches(const Component::Literal& literal, std::string_view input) {
  if (!literal.then_anything) return input == literal.text;
  if (!input.starts_with(literal.text)) return false;
  std::string_view rest = input.substr(literal.text.size());
  // As the expression's ".", which stops at line terminators.
  return rest.find('\n') == std::string_view::npos && rest.find('\r') == std::string_view::npos;
}

std::optional<std::vector<std::optional<std::string>>> exec_literal(
    const Component::Literal& literal, std::string_view input) {
  if (!literal_matches(literal, input)) return std::nullopt;
  if (!literal.then_anything) return std::vector<std::optional<std::string>>{};
  return std::vector<std::optional<std::string>>{std::string(input.substr(literal.text.size()))};
}

}  // namespace

Component compile_component(std::string_view input, const Canonicalizer& canonicalize,
                            const PatternOptions& options) {
  EncodingCallback encode = [&](std::u32string_view text) {
    return url::to_code_points(canonicalize(url::to_utf8(text)));
  };
  auto parts = parse_pattern_string(url::to_code_points(input), options, encode);
  Component component;
  for (const auto& part : parts) {
    if (part.type == PartType::regexp) check_unicode_sets_syntax(part.value);
    if (part.type != PartType::fixed_text) {
      component.empty_is_unset.push_back(part.modifier == Modifier::optional &&
                                         part.prefix.empty() && part.suffix.empty());
    }
  }
  auto generated = generate_regexp(parts, options);
  check_size(generated.regexp, input);
  auto flags = std::regex::ECMAScript;
#if defined(__GLIBCXX__)
  // The default backtracking executor recurses once per input character and
  // overflows the stack on URLs of some 100 kB; the automaton executor runs
  // in bounded stack and gives the same captures for these expressions. Its
  // one loss is back-references, which then fail to compile.
  flags |= std::regex_constants::__polynomial;
#endif
  if (options.ignore_case) flags |= std::regex::icase;
  // Class set operations become lookahead groups, which count towards the
  // same nesting bound.
  const std::string translated = to_std_regex(generated.regexp);
  check_depth(url::to_code_points(translated), input);
  try {
    component.regexp = std::regex(translated, flags);
  } catch (const std::regex_error&) {
    throw PatternError("invalid regular expression in pattern \"" + std::string(input) + "\"");
  }
  for (const auto& name : generated.names) component.group_names.push_back(url::to_utf8(name));
  component.pattern = url::to_utf8(generate_pattern_string(parts, options));
  for (const auto& part : parts) component.has_regexp_groups |= part.type == PartType::regexp;
  component.literal = literal_form(parts, options);
  return component;
}

std::optional<std::vector<std::optional<std::string>>> exec_component(const Component& component,
                                                                      std::string_view input) {
  if (component.literal) return exec_literal(*component.literal, input);
  std::match_results<std::string_view::const_iterator> m;
  // The expression is anchored at both ends, so a whole match is the only
  // one; searching would retry it from every position of a long input.
  if (!std::regex_match(input.begin(), input.end(), m, component.regexp)) return std::nullopt;
  std::vector<std::optional<std::string>> groups;
  for (std::size_t i = 1; i < m.size(); ++i) {
    // A JavaScript "(x)?" never takes an iteration that consumes nothing, so
    // such a group reads as unset where std::regex reports an empty match.
    bool unset = !m[i].matched || (m[i].length() == 0 && component.empty_is_unset[i - 1]);
    if (!unset)
      groups.emplace_back(m[i].str());
    else
      groups.emplace_back(std::nullopt);
  }
  return groups;
}

bool component_matches(const Component& component, std::string_view input) {
  if (component.literal) return literal_matches(*component.literal, input);
  return std::regex_match(input.begin(), input.end(), component.regexp);
}

bool matches_special_scheme(const Component& protocol) {
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"})
    if (exec_component(protocol, scheme)) return true;
  return false;
}

}  // namespace kavru::url
