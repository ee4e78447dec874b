/*
 * Compiles a URL pattern into eight component matchers and runs URLs or component objects against
 * them. Both compile functions end in guarded_build, which checks lengths and turns exceptions
 * into error values around build. Matching brings the input into eight values in the order of
 * kUrlComponents and tests them one by one until a component fails. The enum value serves as the
 * index into the matcher, the values and the result, so these orders must stay the same.
 */
#include "url/pattern/pattern.h"

#include <regex>

#include "url/pattern/component.h"
#include "url/pattern/constructor.h"
#include "url/pattern/init.h"
#include "url/url.h"

namespace kavru::url {

// The array is filled once by build and afterwards handed out only through a pointer to const, so
// matching does not change it.
class UrlPatternMatcher {
 public:
  std::array<Component, 8> components;
  const Component& operator[](UrlComponent c) const {
    return components[static_cast<std::size_t>(c)];
  }
  Component& operator[](UrlComponent c) { return components[static_cast<std::size_t>(c)]; }
};

namespace {

// The size test lets input[1] be read. Besides a plain "[", the bracket may stand behind a brace
// or a backslash, as in "{[" or "\[", because both are pattern syntax for the same literal.
bool is_ipv6_hostname_pattern(std::string_view input) {
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

std::shared_ptr<const UrlPatternMatcher> build(const UrlPatternInit& init,
                                               UrlPatternCase letter_case) {
  UrlPatternInit processed = process_init(init, InitKind::pattern);
  // After this loop every component has a value, which the dereferences below depend on.
  for (UrlComponent c : kUrlComponents)
    if (!processed[c]) processed[c] = "*";
  // A port that only repeats the default of a special scheme is dropped: "https" with "443"
  // compiles the same port pattern as an empty port.
  auto default_port = url::default_port(*processed.protocol);
  if (url::is_special_scheme(*processed.protocol) && default_port &&
      *processed.port == std::to_string(*default_port))
    processed.port = "";

  auto m = std::make_shared<UrlPatternMatcher>();
  using C = UrlComponent;
  (*m)[C::protocol] =
      compile_component(*processed.protocol, canonicalize_protocol, default_options());
  (*m)[C::username] =
      compile_component(*processed.username, canonicalize_username, default_options());
  (*m)[C::password] =
      compile_component(*processed.password, canonicalize_password, default_options());
  if (is_ipv6_hostname_pattern(*processed.hostname)) {
    (*m)[C::hostname] =
        compile_component(*processed.hostname, canonicalize_ipv6_hostname, hostname_options());
  } else {
    // The lambda is needed because canonicalize_hostname has a second, defaulted parameter, and a
    // default argument is lost when a function is passed as a callback. The port below is wrapped
    // for the same reason.
    auto hostname = [](std::string_view v) { return canonicalize_hostname(v); };
    (*m)[C::hostname] = compile_component(*processed.hostname, hostname, hostname_options());
  }
  auto port = [](std::string_view v) { return canonicalize_port(v); };
  (*m)[C::port] = compile_component(*processed.port, port, default_options());
  // Letter case is an option for pathname, search and hash only; the components above are compiled
  // with ignore_case false.
  PatternOptions options = default_options();
  options.ignore_case = letter_case == UrlPatternCase::insensitive;
  // The protocol must already be compiled here, since it decides how the pathname is read. If it
  // can match a special scheme, the path is split at slashes; otherwise it is one opaque text
  // without delimiter or prefix.
  if (matches_special_scheme((*m)[C::protocol])) {
    PatternOptions path_options = pathname_options();
    path_options.ignore_case = options.ignore_case;
    (*m)[C::pathname] = compile_component(*processed.pathname, canonicalize_pathname, path_options);
  } else {
    (*m)[C::pathname] =
        compile_component(*processed.pathname, canonicalize_opaque_pathname, options);
  }
  (*m)[C::search] = compile_component(*processed.search, canonicalize_search, options);
  (*m)[C::hash] = compile_component(*processed.hash, canonicalize_hash, options);
  return m;
}

std::string too_long_message(std::string_view what) {
  return std::string(what) + " is longer than " + std::to_string(kUrlPatternLengthLimit) + " bytes";
}

// Every failure is the pattern's error: compiling runs while the access table
// is built, which a stray exception must not unwind.
Result<std::shared_ptr<const UrlPatternMatcher>> guarded_build(const UrlPatternInit& init,
                                                               UrlPatternCase letter_case) {
  // Sizes are checked in bytes before any parsing starts: 2048 bytes are accepted, 2049 are
  // refused.
  for (UrlComponent c : kUrlComponents) {
    if (init[c] && init[c]->size() > kUrlPatternLengthLimit)
      return Error{too_long_message("the " + std::string(url_component_name(c)) + " pattern")};
  }
  if (init.base_url && init.base_url->size() > kUrlPatternLengthLimit)
    return Error{too_long_message("the base URL")};
  try {
    return build(init, letter_case);
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
}

// What each component of `parsed` reads as, indexed like kUrlComponents;
// `port` holds the port's text.
std::array<std::string_view, 8> component_values(const url::Url& parsed, std::string& port) {
  // The views point into the parsed URL and into the caller's port string, so both must outlive
  // the result. A missing host, query or fragment reads the same as an empty one.
  auto or_empty = [](const std::optional<std::string>& value) {
    return value ? std::string_view(*value) : std::string_view();
  };
  // The text has to be stored before the view of it is taken in the return statement.
  port = parsed.port ? std::to_string(*parsed.port) : std::string();
  return {parsed.scheme, parsed.username, parsed.password,        or_empty(parsed.host),
          port,          parsed.path,     or_empty(parsed.query), or_empty(parsed.fragment)};
}

// The input's value for each component, or nullopt when it is no URL.
std::optional<UrlPatternInit> input_values(const UrlPatternInput& input,
                                           std::optional<std::string_view> base_url) {
  // A component object that cannot be processed counts as an input that does not match, not as an
  // error of the call.
  if (const auto* init = std::get_if<UrlPatternInit>(&input)) {
    try {
      return process_init(*init, InitKind::url);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  // The parsed base lives in this scope because the parse below receives a pointer to it. A base
  // that does not parse means no match, even if the input is an absolute URL.
  std::optional<url::Url> base;
  if (base_url) {
    base = url::parse(*base_url);
    if (!base) return std::nullopt;
  }
  auto parsed = url::parse(std::get<std::string>(input), base ? &*base : nullptr);
  if (!parsed) return std::nullopt;
  std::string port;
  const auto views = component_values(*parsed, port);
  UrlPatternInit values;
  // The views are copied into strings because the parsed URL and the port text end with this
  // function.
  for (UrlComponent c : kUrlComponents) values[c] = std::string(views[static_cast<std::size_t>(c)]);
  return values;
}

}  // namespace

std::string_view url_component_name(UrlComponent component) {
  static constexpr std::array<std::string_view, 8> names = {
      "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"};
  return names[static_cast<std::size_t>(component)];
}

// The hash is returned after the switch so that every path yields a reference.
std::optional<std::string>& UrlPatternInit::operator[](UrlComponent c) {
  switch (c) {
    case UrlComponent::protocol:
      return protocol;
    case UrlComponent::username:
      return username;
    case UrlComponent::password:
      return password;
    case UrlComponent::hostname:
      return hostname;
    case UrlComponent::port:
      return port;
    case UrlComponent::pathname:
      return pathname;
    case UrlComponent::search:
      return search;
    case UrlComponent::hash:
      break;
  }
  return hash;
}

const std::optional<std::string>& UrlPatternInit::operator[](UrlComponent c) const {
  // Casting const away is sound here because the other overload only selects a member and writes
  // nothing, and the result is const again.
  return const_cast<UrlPatternInit&>(*this)[c];
}

Result<std::shared_ptr<const UrlPatternMatcher>> compile_url_pattern(
    std::string_view pattern, std::optional<std::string_view> base_url,
    UrlPatternCase letter_case) {
  // The length is tested before the constructor string is parsed, so oversized text never reaches
  // the tokenizer.
  if (pattern.size() > kUrlPatternLengthLimit) return Error{too_long_message("the pattern")};
  UrlPatternInit init;
  try {
    init = parse_constructor_string(pattern);
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
  // Without a protocol of its own the string can only be completed from a base URL. The base is
  // stored in the init so that process_init can fill in what the string left open.
  if (!base_url && !init.protocol)
    return Error{"a relative pattern needs a base URL: \"" + std::string(pattern) + "\""};
  if (base_url) init.base_url = std::string(*base_url);
  return guarded_build(init, letter_case);
}

Result<std::shared_ptr<const UrlPatternMatcher>> compile_url_pattern(const UrlPatternInit& pattern,
                                                                     UrlPatternCase letter_case) {
  return guarded_build(pattern, letter_case);
}

std::string url_pattern_component(const UrlPatternMatcher& matcher, UrlComponent component) {
  return matcher[component].pattern;
}

bool url_pattern_has_regexp_groups(const UrlPatternMatcher& matcher) {
  for (const auto& c : matcher.components)
    if (c.has_regexp_groups) return true;
  return false;
}

Result<std::optional<UrlPatternMatch>> url_pattern_exec(const UrlPatternMatcher& matcher,
                                                        const UrlPatternInput& input,
                                                        std::optional<std::string_view> base_url) {
  using NoMatch = std::optional<UrlPatternMatch>;
  // Wrong arguments give an error, while an input that is no URL gives an empty optional below.
  if (std::holds_alternative<UrlPatternInit>(input) && base_url)
    return Error{"a component object cannot take a separate base URL"};
  auto values = input_values(input, base_url);
  if (!values) return NoMatch();
  UrlPatternMatch match;
  // The first component that fails ends the call, and the captures collected so far are dropped
  // with the local match.
  for (UrlComponent c : kUrlComponents) {
    const std::string& value = *(*values)[c];
    std::optional<std::vector<std::optional<std::string>>> groups;
    try {
      groups = exec_component(matcher[c], value);
    } catch (const std::exception& e) {
      // Matching runs inside access checks; a failed match must not unwind them.
      return Error{std::string("pattern could not be evaluated: ") + e.what()};
    }
    if (!groups) return NoMatch();
    auto& result = match.components[static_cast<std::size_t>(c)];
    result.input = value;
    // Names and captures share one index, so group_names must have an entry for each captured
    // group; a group that took no part keeps its empty optional.
    for (std::size_t i = 0; i < groups->size(); ++i)
      result.groups.emplace_back(matcher[c].group_names[i], (*groups)[i]);
  }
  return NoMatch(std::move(match));
}

// Text that does not parse as a URL matches nothing.
bool url_pattern_matches(const UrlPatternMatcher& matcher, std::string_view url) {
  auto parsed = url::parse(url);
  return parsed && url_pattern_matches(matcher, *parsed);
}

bool url_pattern_matches(const UrlPatternMatcher& matcher, const url::Url& url) {
  // Declared here because the port view points into it throughout the loop. Nothing is copied and
  // no captures are collected, unlike in url_pattern_exec.
  std::string port;
  const auto values = component_values(url, port);
  for (UrlComponent c : kUrlComponents) {
    try {
      if (!component_matches(matcher[c], values[static_cast<std::size_t>(c)])) return false;
    } catch (const std::exception&) {
      // As in exec: a pattern that cannot be evaluated matches nothing.
      return false;
    }
  }
  return true;
}

}  // namespace kavru::url
