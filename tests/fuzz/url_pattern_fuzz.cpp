// URL Pattern: compiling a constructor string or a component object, then
// exec and match of a URL or a component object against it.
#include <string>

#include "tests/fuzz/fuzz_input.h"
#include "url/pattern/pattern.h"

namespace {

namespace url = kavru::url;

// "name=value" lines; unknown names fill the base URL, so that every line counts.
url::UrlPatternInit read_init(std::string_view text) {
  url::UrlPatternInit init;
  for (std::string_view line : kavru::fuzz::split_lines(text)) {
    std::size_t equals = line.find('=');
    std::string_view name = line.substr(0, equals);
    std::string value(equals == std::string_view::npos ? "" : line.substr(equals + 1));
    bool known = false;
    for (auto component : url::kUrlComponents) {
      if (name == url::url_component_name(component)) {
        init[component] = value;
        known = true;
      }
    }
    if (!known) init.base_url = value;
  }
  return init;
}

// The first byte of a field: bit 0 ignores case, bit 1 reads component lines.
bool as_init(unsigned choice) { return (choice & 2) != 0; }

}  // namespace

// Fields: pattern, input, base URL (empty for none).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto fields = kavru::fuzz::split_fields(data, size, 3);
  std::string_view pattern = fields[0];
  const unsigned pattern_choice = kavru::fuzz::take_choice(pattern);
  const auto letter_case =
      (pattern_choice & 1) ? url::UrlPatternCase::insensitive : url::UrlPatternCase::sensitive;
  std::optional<std::string_view> base;
  if (!fields[2].empty()) base = fields[2];

  const auto compiled = as_init(pattern_choice)
                            ? url::compile_url_pattern(read_init(pattern), letter_case)
                            : url::compile_url_pattern(pattern, base, letter_case);
  kavru::fuzz::require(compiled.ok() ? *compiled != nullptr : !compiled.error().message.empty(),
                       "a pattern either compiles or says why not");
  if (!compiled.ok()) return 0;
  const url::UrlPatternMatcher& matcher = **compiled;
  for (auto component : url::kUrlComponents) (void)url::url_pattern_component(matcher, component);
  (void)url::url_pattern_has_regexp_groups(matcher);

  std::string_view input = fields[1];
  const unsigned input_choice = kavru::fuzz::take_choice(input);
  if (as_init(input_choice)) {
    (void)url::url_pattern_exec(matcher, read_init(input));
  } else {
    (void)url::url_pattern_exec(matcher, std::string(input), base);
    (void)url::url_pattern_matches(matcher, input);
  }
  return 0;
}
