#pragma once
// URL Pattern matching (the URL Pattern standard) for remote origin rules.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavru {

class UrlPatternMatcher;

// Compiles a constructor string such as "https://*.example.com/*"; the error
// message when it does not compile.
struct UrlPatternCompileResult {
  std::shared_ptr<const UrlPatternMatcher> matcher;
  std::string error;
};
UrlPatternCompileResult compile_url_pattern(std::string_view pattern,
                                            std::optional<std::string_view> base_url = {});

// Whether `url` (an absolute URL) matches.
bool url_pattern_matches(const UrlPatternMatcher& matcher, std::string_view url);

}  // namespace kavru
