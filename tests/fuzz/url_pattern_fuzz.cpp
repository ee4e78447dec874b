// URL Pattern: compiling a constructor string or a component object, then
// exec and match of a URL or a component object against it.
#include <string>

#include "tests/fuzz/fuzz_input.h"
#include "url/pattern/pattern.h"

namespace {

using kavru::UrlPatternInit;

// "name=value" lines; unknown names fill the base URL, so that every line counts.
UrlPatternInit read_init(std::string_view text) {
  UrlPatternInit init;
  for (std::string_view line : kavru::fuzz::split_lines(text)) {
    std::size_t equals = line.find('=');
    std::string_view name = line.substr(0, equals);
    std::string value(equals == std::string_view::npos ? "" : line.substr(equals + 1));
    bool known = false;
    for (auto component : kavru::kUrlComponents) {
      if (name == kavru::url_component_name(component)) {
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
      (pattern_choice & 1) ? kavru::UrlPatternCase::Insensitive : kavru::UrlPatternCase::Sensitive;
  std::optional<std::string_view> base;
  if (!fields[2].empty()) base = fields[2];

  const kavru::UrlPatternCompileResult compiled =
      as_init(pattern_choice) ? kavru::compile_url_pattern(read_init(pattern), letter_case)
                              : kavru::compile_url_pattern(pattern, base, letter_case);
  kavru::fuzz::require(!compiled.matcher != compiled.error.empty(),
                       "a pattern either compiles or says why not");
  if (!compiled.matcher) return 0;
  const kavru::UrlPatternMatcher& matcher = *compiled.matcher;
  for (auto component : kavru::kUrlComponents)
    (void)kavru::url_pattern_component(matcher, component);
  (void)kavru::url_pattern_has_regexp_groups(matcher);

  std::string_view input = fields[1];
  const unsigned input_choice = kavru::fuzz::take_choice(input);
  if (as_init(input_choice)) {
    (void)kavru::url_pattern_exec(matcher, read_init(input));
  } else {
    (void)kavru::url_pattern_exec(matcher, std::string(input), base);
    (void)kavru::url_pattern_matches(matcher, input);
  }
  return 0;
}
