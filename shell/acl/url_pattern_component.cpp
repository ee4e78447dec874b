#include "shell/acl/url_pattern_component.h"

#include <algorithm>

#include "shell/acl/url_pattern.h"
#include "shell/acl/url_text.h"

namespace kavru::url_pattern {
namespace {

// The standard's expressions are JavaScript ones; std::regex (ECMAScript
// grammar) differs in a few spellings. "[^]" (any character) is one.
std::string to_std_regex(std::u32string_view js) {
  std::u32string out;
  bool in_class = false;
  for (std::size_t i = 0; i < js.size(); ++i) {
    char32_t c = js[i];
    if (c == '\\' && i + 1 < js.size()) {
      out.push_back(c);
      out.push_back(js[++i]);
      continue;
    }
    if (!in_class && c == '[') {
      if (js.substr(i, 3) == U"[^]") {
        out += U"[\\s\\S]";
        i += 2;
        continue;
      }
      in_class = true;
    } else if (in_class && c == ']') {
      in_class = false;
    }
    out.push_back(c);
  }
  return url::to_utf8(out);
}

// Group expressions are compiled with the Unicode sets ('v') flag, which
// rejects identity escapes of ordinary characters ("\\m") and unescaped
// syntax characters inside a class; std::regex would accept both.
void check_unicode_sets_syntax(std::u32string_view js) {
  constexpr std::u32string_view known_escapes = U"dDwWsSbBfnrtv0cxupPk123456789^$\\.*+?()[]{}|/";
  constexpr std::u32string_view class_syntax = U"(){}/|";
  bool in_class = false;
  for (std::size_t i = 0; i < js.size(); ++i) {
    char32_t c = js[i];
    if (c == '\\') {
      char32_t next = i + 1 < js.size() ? js[i + 1] : 0;
      if (known_escapes.find(next) == std::u32string_view::npos && !(in_class && next == '-'))
        throw PatternError("invalid escape in regular expression");
      ++i;
    } else if (!in_class && c == '[') {
      in_class = true;
      if (i + 1 < js.size() && js[i + 1] == '^') ++i;
    } else if (in_class && c == ']') {
      in_class = false;
    } else if (in_class && class_syntax.find(c) != std::u32string_view::npos) {
      throw PatternError("unescaped syntax character in a regular expression class");
    }
  }
}

// Deepest nesting of groups in the expression, escapes and classes aside.
std::size_t group_depth(std::u32string_view js) {
  std::size_t depth = 0, deepest = 0;
  bool in_class = false;
  for (std::size_t i = 0; i < js.size(); ++i) {
    char32_t c = js[i];
    if (c == '\\') {
      ++i;
    } else if (in_class) {
      in_class = c != ']';
    } else if (c == '[') {
      in_class = true;
    } else if (c == '(') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ')' && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

void check_size(std::u32string_view regexp, std::string_view input) {
  if (regexp.size() > kUrlPatternExpressionLimit)
    throw PatternError("pattern \"" + std::string(input) + "\" makes an expression longer than " +
                       std::to_string(kUrlPatternExpressionLimit) + " characters");
  if (group_depth(regexp) > kUrlPatternNestingLimit)
    throw PatternError("pattern \"" + std::string(input) + "\" nests groups more than " +
                       std::to_string(kUrlPatternNestingLimit) + " deep");
}

// The fixed text (and whether "*" follows it) when `parts` say no more.
std::optional<Component::Literal> literal_form(const std::vector<Part>& parts,
                                               const PatternOptions& options) {
  if (options.ignore_case) return std::nullopt;
  Component::Literal literal;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    if (part.modifier != Modifier::None) return std::nullopt;
    if (part.type == PartType::FixedText) {
      literal.text += url::to_utf8(part.value);
    } else if (part.type == PartType::FullWildcard && i + 1 == parts.size() &&
               part.suffix.empty()) {
      literal.text += url::to_utf8(part.prefix);
      literal.then_anything = true;
    } else {
      return std::nullopt;
    }
  }
  return literal;
}

std::optional<std::vector<std::optional<std::string>>> exec_literal(
    const Component::Literal& literal, std::string_view input) {
  if (!literal.then_anything) {
    if (input != literal.text) return std::nullopt;
    return std::vector<std::optional<std::string>>{};
  }
  if (input.substr(0, literal.text.size()) != literal.text) return std::nullopt;
  std::string_view rest = input.substr(literal.text.size());
  // As the expression's ".", which stops at line terminators.
  if (rest.find('\n') != std::string_view::npos || rest.find('\r') != std::string_view::npos)
    return std::nullopt;
  return std::vector<std::optional<std::string>>{std::string(rest)};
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
    if (part.type == PartType::Regexp) check_unicode_sets_syntax(part.value);
    if (part.type != PartType::FixedText) {
      component.empty_is_unset.push_back(part.modifier == Modifier::Optional && part.prefix.empty() &&
                                         part.suffix.empty());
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
  try {
    component.regexp = std::regex(to_std_regex(generated.regexp), flags);
  } catch (const std::regex_error&) {
    throw PatternError("invalid regular expression in pattern \"" + std::string(input) + "\"");
  }
  for (const auto& name : generated.names) component.group_names.push_back(url::to_utf8(name));
  component.pattern = url::to_utf8(generate_pattern_string(parts, options));
  for (const auto& part : parts) component.has_regexp_groups |= part.type == PartType::Regexp;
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
    if (!unset) groups.emplace_back(m[i].str());
    else groups.emplace_back(std::nullopt);
  }
  return groups;
}

bool matches_special_scheme(const Component& protocol) {
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"})
    if (exec_component(protocol, scheme)) return true;
  return false;
}

}  // namespace kavru::url_pattern
