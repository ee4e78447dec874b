#pragma once
// URL Pattern matching (the URL Pattern standard) for remote origin rules.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/result.h"

namespace kavru::url {

struct Url;
class UrlPatternMatcher;

// The eight URL components a pattern has, in the standard's order.
enum class UrlComponent { protocol, username, password, hostname, port, pathname, search, hash };
inline constexpr std::array<UrlComponent, 8> kUrlComponents = {
    UrlComponent::protocol, UrlComponent::username, UrlComponent::password, UrlComponent::hostname,
    UrlComponent::port,     UrlComponent::pathname, UrlComponent::search,   UrlComponent::hash};
std::string_view url_component_name(UrlComponent component);

// A pattern or an input given component by component; absent members are
// wildcards in a pattern and empty in an input.
struct UrlPatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;

  std::optional<std::string>& operator[](UrlComponent component);
  const std::optional<std::string>& operator[](UrlComponent component) const;
};

enum class UrlPatternCase { sensitive, insensitive };

// Compiling goes through std::regex, whose compiler recurses once per term
// and per group: longer or deeper patterns are refused as pattern errors so
// that no pattern can overflow the stack. The limits hold for the pattern
// text (the constructor string, or each member of an init), for the
// expression made of each component, and for the groups nested in it.
inline constexpr std::size_t kUrlPatternLengthLimit = 2048;
inline constexpr std::size_t kUrlPatternExpressionLimit = 8192;
inline constexpr std::size_t kUrlPatternNestingLimit = 32;

// Compiles a constructor string such as "https://*.example.com/*", or a
// component object; the error says why it does not compile.
Result<std::shared_ptr<const UrlPatternMatcher>> compile_url_pattern(
    std::string_view pattern, std::optional<std::string_view> base_url = {},
    UrlPatternCase letter_case = UrlPatternCase::sensitive);
Result<std::shared_ptr<const UrlPatternMatcher>> compile_url_pattern(
    const UrlPatternInit& pattern, UrlPatternCase letter_case = UrlPatternCase::sensitive);

// The normalized pattern text of one component ("*" where the pattern left it open).
std::string url_pattern_component(const UrlPatternMatcher& matcher, UrlComponent component);
bool url_pattern_has_regexp_groups(const UrlPatternMatcher& matcher);

// What each component of a matching input captured; a group that took part
// in no match has no value.
struct UrlPatternComponentResult {
  std::string input;
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};
struct UrlPatternMatch {
  std::array<UrlPatternComponentResult, 8> components;  // indexed like kUrlComponents
  const UrlPatternComponentResult& operator[](UrlComponent c) const {
    return components[static_cast<std::size_t>(c)];
  }
};

// An input is a URL string (resolved against an optional base URL) or a
// component object (which must not come with a separate base URL). The match,
// or nullopt when the input does not match; an error when the arguments
// themselves are invalid.
using UrlPatternInput = std::variant<std::string, UrlPatternInit>;
Result<std::optional<UrlPatternMatch>> url_pattern_exec(
    const UrlPatternMatcher& matcher, const UrlPatternInput& input,
    std::optional<std::string_view> base_url = {});

// Whether `url` (an absolute URL) matches.
bool url_pattern_matches(const UrlPatternMatcher& matcher, std::string_view url);
// Whether an already parsed URL matches: admission parses the page address
// once and matches that, however many rules it is held to.
bool url_pattern_matches(const UrlPatternMatcher& matcher, const Url& url);

}  // namespace kavru::url
