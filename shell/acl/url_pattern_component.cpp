#include "shell/acl/url_pattern_component.h"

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

}  // namespace

Component compile_component(std::string_view input, const Canonicalizer& canonicalize,
                            const PatternOptions& options) {
  EncodingCallback encode = [&](std::u32string_view text) {
    return url::to_code_points(canonicalize(url::to_utf8(text)));
  };
  auto parts = parse_pattern_string(url::to_code_points(input), options, encode);
  auto generated = generate_regexp(parts, options);
  Component component;
  auto flags = std::regex::ECMAScript;
  if (options.ignore_case) flags |= std::regex::icase;
  try {
    component.regexp = std::regex(to_std_regex(generated.regexp), flags);
  } catch (const std::regex_error&) {
    throw PatternError("invalid regular expression in pattern \"" + std::string(input) + "\"");
  }
  for (const auto& name : generated.names) component.group_names.push_back(url::to_utf8(name));
  component.pattern = url::to_utf8(generate_pattern_string(parts, options));
  for (const auto& part : parts) component.has_regexp_groups |= part.type == PartType::Regexp;
  return component;
}

std::optional<std::vector<std::optional<std::string>>> exec_component(const Component& component,
                                                                       std::string_view input) {
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_search(input.begin(), input.end(), m, component.regexp)) return std::nullopt;
  std::vector<std::optional<std::string>> groups;
  for (std::size_t i = 1; i < m.size(); ++i) {
    if (m[i].matched) groups.emplace_back(m[i].str());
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
