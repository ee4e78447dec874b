#include "shell/acl/url_pattern.h"

namespace kavru {

// Placeholder until the full matcher lands: exact text comparison.
class UrlPatternMatcher {
 public:
  std::string text;
};

UrlPatternCompileResult compile_url_pattern(std::string_view pattern,
                                            std::optional<std::string_view>) {
  auto matcher = std::make_shared<UrlPatternMatcher>();
  matcher->text = pattern;
  return {matcher, {}};
}

bool url_pattern_matches(const UrlPatternMatcher& matcher, std::string_view url) {
  return matcher.text == url;
}

}  // namespace kavru
