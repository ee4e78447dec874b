#include "url/pattern/pattern.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "url/url.h"

namespace kavru::url {
namespace {

using nlohmann::json;

// ---------------------------------------------------------------------------
// Origin rules as grants write them.

struct OriginCase {
  const char* pattern;
  const char* url;
  bool matches;
};

class UrlPatternOriginRule : public ::testing::TestWithParam<OriginCase> {};

TEST_P(UrlPatternOriginRule, MatchesOnlyTheIntendedOrigins) {
  const OriginCase& c = GetParam();
  auto compiled = compile_url_pattern(c.pattern);
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  EXPECT_EQ(url_pattern_matches(**compiled, c.url), c.matches) << c.pattern << " vs " << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    UrlPatternGrants, UrlPatternOriginRule,
    ::testing::Values(
        OriginCase{"https://pos.kavru.uz/*", "https://pos.kavru.uz/", true},
        OriginCase{"https://pos.kavru.uz/*", "https://pos.kavru.uz/sale/42?tab=1#top", true},
        OriginCase{"https://pos.kavru.uz/*", "https://POS.Kavru.UZ:443/x", true},
        OriginCase{"https://pos.kavru.uz/*", "http://pos.kavru.uz/", false},
        OriginCase{"https://pos.kavru.uz/*", "https://pos.kavru.uz:8443/", false},
        OriginCase{"https://pos.kavru.uz/*", "https://pos.kavru.uz.evil.example/", false},
        OriginCase{"https://pos.kavru.uz/*", "https://evil.example/https://pos.kavru.uz/", false},
        OriginCase{"https://pos.kavru.uz/*", "https://user@evil.example/", false},
        OriginCase{"https://*.kavru.uz/*", "https://pos.kavru.uz/", true},
        OriginCase{"https://*.kavru.uz/*", "https://a.b.kavru.uz/x", true},
        OriginCase{"https://*.kavru.uz/*", "https://kavru.uz/", false},
        OriginCase{"https://*.kavru.uz/*", "https://pos.kavru.uz.evil.example/", false},
        OriginCase{"https://*.kavru.uz/*", "https://evilkavru.uz/", false},
        OriginCase{"http://127.0.0.1:*/*", "http://127.0.0.1:18815/harness/remote.js", true},
        OriginCase{"http://127.0.0.1:*/*", "http://127.0.0.1/", true},
        OriginCase{"http://127.0.0.1:*/*", "http://0x7f.1:8080/", true},
        OriginCase{"http://127.0.0.1:*/*", "http://127.0.0.2:8080/", false},
        OriginCase{"http://127.0.0.1:*/*", "https://127.0.0.1:8080/", false},
        OriginCase{"http://127.0.0.1:*/*", "not a url", false}));

// Group expressions use the Unicode sets syntax: classes inside classes,
// set difference and intersection, and named groups that the pattern does
// not report.
INSTANTIATE_TEST_SUITE_P(
    UrlPatternRegexpSyntax, UrlPatternOriginRule,
    ::testing::Values(OriginCase{"https://h/([[a-c][x-z]])", "https://h/y", true},
                      OriginCase{"https://h/([[a-c][x-z]])", "https://h/m", false},
                      OriginCase{"https://h/([^[a-c]])", "https://h/d", true},
                      OriginCase{"https://h/([^[a-c]])", "https://h/b", false},
                      OriginCase{"https://h/([\\w--\\d])", "https://h/a", true},
                      OriginCase{"https://h/([\\w--\\d])", "https://h/5", false},
                      OriginCase{"https://h/([[a-z]&&[^aeiou]])", "https://h/b", true},
                      OriginCase{"https://h/([[a-z]&&[^aeiou]])", "https://h/e", false},
                      OriginCase{"https://h/:id((?<n>[0-9]+))", "https://h/42", true},
                      OriginCase{"https://h/:id((?<n>[0-9]+))", "https://h/4x", false}));

TEST(UrlPatternOriginRuleCompile, RejectsMalformedClassSets) {
  for (const char* pattern : {"https://h/([[a-z]--a&&b])", "https://h/([[a-z])",
                              "https://h/([a--])", "https://h/:\U0001F6B2"}) {
    EXPECT_FALSE(compile_url_pattern(pattern).ok()) << pattern;
  }
}

TEST(UrlPatternOriginRuleMatch, CopesWithVeryLongUrls) {
  auto compiled = compile_url_pattern("https://*.kavru.uz/*");
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  std::string path(300000, 'a');
  EXPECT_TRUE(url_pattern_matches(**compiled, "https://pos.kavru.uz/" + path + "?" + path));
  EXPECT_FALSE(url_pattern_matches(**compiled, "https://pos.kavru.uz.evil/" + path));
}

TEST(UrlPatternOriginRuleMatch, ReportsNamedGroupsPerComponent) {
  auto compiled = compile_url_pattern("https://:shop.kavru.uz/sale/:id(\\d+)");
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  auto result = url_pattern_exec(**compiled, std::string("https://pos.kavru.uz/sale/42"));
  ASSERT_TRUE(result.ok() && *result) << (result.ok() ? "no match" : result.error().message);
  using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;
  EXPECT_EQ((**result)[UrlComponent::hostname].groups, (Groups{{"shop", "pos"}}));
  EXPECT_EQ((**result)[UrlComponent::pathname].groups, (Groups{{"id", "42"}}));
  EXPECT_FALSE(url_pattern_exec(**compiled, std::string("https://pos.kavru.uz/sale/x"))
                   .value_or(std::nullopt));
  EXPECT_TRUE(url_pattern_has_regexp_groups(**compiled));
}

TEST(UrlPatternOriginRuleCompile, RejectsMalformedRulesWithAMessage) {
  for (const char* bad : {"https://pos.kavru.uz:99999/*", "https://bad host/*",
                          "https://x/(unclosed", "/relative/without/base", "https://x/:id/:id"}) {
    auto compiled = compile_url_pattern(bad);
    ASSERT_FALSE(compiled.ok()) << bad;
    EXPECT_FALSE(compiled.error().message.empty()) << bad;
  }
}

TEST(UrlPatternOriginRuleCompile, DropsTheDefaultPortAndLowercasesTheHost) {
  auto compiled = compile_url_pattern("https://POS.Kavru.uz:443/*");
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  EXPECT_EQ(url_pattern_component(**compiled, UrlComponent::protocol), "https");
  EXPECT_EQ(url_pattern_component(**compiled, UrlComponent::hostname), "pos.kavru.uz");
  EXPECT_EQ(url_pattern_component(**compiled, UrlComponent::port), "");
  EXPECT_EQ(url_pattern_component(**compiled, UrlComponent::pathname), "/*");
}

std::string nested_groups(std::size_t depth) {
  std::string out = "https://h/(";
  for (std::size_t i = 0; i < depth; ++i) out += "(?:";
  out += "a";
  out += std::string(depth, ')');
  return out + ")";
}

// Each of these once threw out of the compiler or overflowed its stack.
TEST(UrlPatternCompile, HostilePatternsAreErrorsNotCrashes) {
  const std::string patterns[] = {
      "https://h/*a/..",
      "https://h/(foo)a/..",
      nested_groups(kUrlPatternNestingLimit + 1),
      nested_groups(10000),
      "https://h/" + std::string(kUrlPatternLengthLimit, 'a'),
  };
  for (const auto& pattern : patterns) {
    std::optional<Result<std::shared_ptr<const UrlPatternMatcher>>> result;
    ASSERT_NO_THROW(result.emplace(compile_url_pattern(pattern))) << pattern.substr(0, 40);
    ASSERT_FALSE(result->ok()) << pattern.substr(0, 40);
    EXPECT_FALSE(result->error().message.empty()) << pattern.substr(0, 40);
  }
  UrlPatternInit init;
  init.protocol = "https";
  init.pathname = "a/..";
  std::optional<Result<std::shared_ptr<const UrlPatternMatcher>>> result;
  ASSERT_NO_THROW(result.emplace(compile_url_pattern(init)));
  EXPECT_FALSE(result->ok());
  // Within the limits, groups still compile.
  EXPECT_TRUE(compile_url_pattern(nested_groups(kUrlPatternNestingLimit - 4)).ok());
}

TEST(UrlPatternExec, InputPathnamesClimbingAboveTheStartDoNotMatch) {
  auto pattern = compile_url_pattern("https://h/*");
  ASSERT_TRUE(pattern.ok()) << pattern.error().message;
  UrlPatternInit input;
  input.protocol = "https";
  input.hostname = "h";
  input.pathname = "a/..";
  std::optional<Result<std::optional<UrlPatternMatch>>> result;
  ASSERT_NO_THROW(result.emplace(url_pattern_exec(**pattern, input)));
  ASSERT_TRUE(result->ok()) << result->error().message;
  EXPECT_FALSE(**result);
}

// ---------------------------------------------------------------------------
// The web-platform conformance data, checked the way its own harness does.

UrlPatternInit to_init(const json& object) {
  UrlPatternInit init;
  for (UrlComponent c : kUrlComponents) {
    auto it = object.find(std::string(url_component_name(c)));
    if (it != object.end()) init[c] = it->get<std::string>();
  }
  if (object.contains("baseURL")) init.base_url = object["baseURL"].get<std::string>();
  return init;
}

UrlPatternCase letter_case_of(const json& options) {
  return options.is_object() && options.value("ignoreCase", false) ? UrlPatternCase::insensitive
                                                                   : UrlPatternCase::sensitive;
}

Result<std::shared_ptr<const UrlPatternMatcher>> compile_case(const json& args) {
  if (args.empty()) return compile_url_pattern(UrlPatternInit{});
  if (args[0].is_string()) {
    std::optional<std::string> base;
    json options;
    if (args.size() > 1 && args[1].is_string()) base = args[1].get<std::string>();
    if (args.size() > 1 && args[1].is_object()) options = args[1];
    if (args.size() > 2) {
      if (!args[1].is_string()) return Error{"the base URL must be a string"};
      options = args[2];
    }
    return compile_url_pattern(args[0].get<std::string>(),
                               base ? std::optional<std::string_view>(*base) : std::nullopt,
                               letter_case_of(options));
  }
  if (args.size() > 1 && args[1].is_string()) return Error{"a component object takes no base URL"};
  return compile_url_pattern(to_init(args[0]), letter_case_of(args.size() > 1 ? args[1] : json()));
}

// What the harness expects a component's pattern text to be when the case
// does not spell it out.
std::string default_expected_component(const json& entry, UrlComponent c) {
  const std::string name(url_component_name(c));
  const json& args = entry["pattern"];
  if (entry.contains("exactly_empty_components")) {
    for (const auto& e : entry["exactly_empty_components"])
      if (e == name) return "";
  }
  bool object = !args.empty() && args[0].is_object();
  if (object && args[0].contains(name) && !args[0][name].get<std::string>().empty())
    return args[0][name].get<std::string>();
  static const std::map<UrlComponent, std::vector<std::string>> earlier = {
      {UrlComponent::protocol, {}},
      {UrlComponent::hostname, {"protocol"}},
      {UrlComponent::port, {"protocol", "hostname"}},
      {UrlComponent::username, {}},
      {UrlComponent::password, {}},
      {UrlComponent::pathname, {"protocol", "hostname", "port"}},
      {UrlComponent::search, {"protocol", "hostname", "port", "pathname"}},
      {UrlComponent::hash, {"protocol", "hostname", "port", "pathname", "search"}}};
  if (object) {
    for (const auto& e : earlier.at(c))
      if (args[0].contains(e)) return "*";
  }
  std::optional<url::Url> base;
  if (object && args[0].contains("baseURL"))
    base = url::parse(args[0]["baseURL"].get<std::string>());
  else if (args.size() > 1 && args[1].is_string())
    base = url::parse(args[1].get<std::string>());
  if (base && c != UrlComponent::username && c != UrlComponent::password) {
    switch (c) {
      case UrlComponent::protocol:
        return base->scheme;
      case UrlComponent::hostname:
        return base->host.value_or("");
      case UrlComponent::port:
        return base->port ? std::to_string(*base->port) : "";
      case UrlComponent::pathname:
        return base->path;
      case UrlComponent::search:
        return base->query.value_or("");
      case UrlComponent::hash:
        return base->fragment.value_or("");
      default:
        break;
    }
  }
  return "*";
}

std::optional<std::string> check_groups(const json& expected,
                                        const UrlPatternComponentResult& actual) {
  if (expected["input"].get<std::string>() != actual.input) return "input";
  const json& groups = expected["groups"];
  if (groups.size() != actual.groups.size()) return "group count";
  for (const auto& [name, value] : actual.groups) {
    if (!groups.contains(name)) return "group name " + name;
    const json& want = groups[name];
    if (want.is_null() != !value.has_value()) return "group " + name + " presence";
    if (value && want.get<std::string>() != *value) return "group " + name + " value";
  }
  return std::nullopt;
}

// Empty when the case passes; otherwise what went wrong.
std::optional<std::string> run_case(const json& entry) {
  auto compiled = compile_case(entry["pattern"]);
  const json expected_obj = entry.value("expected_obj", json::object());
  if (expected_obj == "error") {
    if (compiled.ok()) return "compiled a pattern that must be rejected";
    return std::nullopt;
  }
  if (!compiled.ok()) return "rejected a valid pattern: " + compiled.error().message;
  const UrlPatternMatcher& matcher = **compiled;
  for (UrlComponent c : kUrlComponents) {
    const std::string name(url_component_name(c));
    std::string expected = expected_obj.contains(name) ? expected_obj[name].get<std::string>()
                                                       : default_expected_component(entry, c);
    if (url_pattern_component(matcher, c) != expected)
      return "pattern " + name + " is '" + url_pattern_component(matcher, c) + "', expected '" +
             expected + "'";
  }
  if (!entry.contains("inputs")) return std::nullopt;
  const json& inputs = entry["inputs"];
  UrlPatternInput input = UrlPatternInit{};
  if (!inputs.empty()) {
    if (inputs[0].is_string())
      input = inputs[0].get<std::string>();
    else
      input = to_init(inputs[0]);
  }
  std::optional<std::string> base;
  if (inputs.size() > 1) base = inputs[1].get<std::string>();
  auto result = url_pattern_exec(matcher, input,
                                 base ? std::optional<std::string_view>(*base) : std::nullopt);
  const json& expected_match = entry["expected_match"];
  if (expected_match == "error")
    return result.ok() ? std::optional<std::string>("accepted invalid input") : std::nullopt;
  if (!result.ok()) return "input rejected: " + result.error().message;
  if (expected_match.is_null())
    return *result ? std::optional<std::string>("matched, expected no match") : std::nullopt;
  if (!*result) return "no match, expected a match";
  for (UrlComponent c : kUrlComponents) {
    const std::string name(url_component_name(c));
    json expected = expected_match.contains(name) ? expected_match[name] : json();
    if (expected.is_null()) {
      expected = {{"input", ""}, {"groups", json::object()}};
      bool exactly_empty = false;
      if (entry.contains("exactly_empty_components"))
        for (const auto& e : entry["exactly_empty_components"]) exactly_empty |= e == name;
      if (!exactly_empty) expected["groups"]["0"] = "";
    }
    if (auto problem = check_groups(expected, (**result)[c]))
      return "exec " + name + ": " + *problem;
  }
  return std::nullopt;
}

// A lone UTF-16 surrogate has no UTF-8 form, so a case holding one cannot be
// put to a UTF-8 matcher; such escapes become this noncharacter (absent from
// the data) so that the rest of the file still parses.
constexpr const char* kLoneSurrogateMarker = "\\uFDD0";
constexpr std::string_view kLoneSurrogateMarkerUtf8 = "\xEF\xB7\x90";

bool is_surrogate_escape(std::string_view text, std::size_t at, char32_t low, char32_t high) {
  if (text.compare(at, 2, "\\u") != 0 || at + 6 > text.size()) return false;
  unsigned value = 0;
  for (char c : text.substr(at + 2, 4)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    value = value * 16 +
            (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return value >= low && value <= high;
}

std::string mark_lone_surrogates(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    const bool high = is_surrogate_escape(text, i, 0xD800, 0xDBFF);
    const bool low = is_surrogate_escape(text, i, 0xDC00, 0xDFFF);
    if (high && is_surrogate_escape(text, i + 6, 0xDC00, 0xDFFF)) {
      out += text.substr(i, 12);
      i += 12;
    } else if (high || low) {
      out += kLoneSurrogateMarker;
      i += 6;
    } else {
      out +=
          text.substr(i, 2);  // a whole escape, so an escaped backslash before "uD83D" stays text
      i += 2;
    }
  }
  return out;
}

TEST(UrlPatternConformance, MarksOnlyLoneSurrogateEscapes) {
  EXPECT_EQ(mark_lone_surrogates(R"("\uD83D\uDEB2")"), R"("\uD83D\uDEB2")");
  EXPECT_EQ(mark_lone_surrogates(R"("\uD83D \uDEB2")"), R"("\uFDD0 \uFDD0")");
  EXPECT_EQ(mark_lone_surrogates(R"("\\uD83D")"), R"("\\uD83D")");
}

// The number of conformance cases this matcher is known to pass; a drop
// below it is a regression.
constexpr int kConformanceFloor = 364;

TEST(UrlPatternConformance, PassesTheWebPlatformCases) {
  std::ifstream file(KAVRU_TEST_DATA_DIR "/urlpattern/urlpatterntestdata-newer.json");
  ASSERT_TRUE(file) << "conformance data missing";
  std::stringstream text;
  text << file.rdbuf();
  json cases = json::parse(mark_lone_surrogates(text.str()));
  int passed = 0;
  int not_applicable = 0;
  std::ostringstream failures;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (cases[i]
            .dump(-1, ' ', false, json::error_handler_t::replace)
            .find(kLoneSurrogateMarkerUtf8) != std::string::npos) {
      ++not_applicable;
      continue;
    }
    std::optional<std::string> problem;
    try {
      problem = run_case(cases[i]);
    } catch (const std::exception& e) {
      problem = std::string("exception: ") + e.what();
    }
    if (problem)
      failures << "  case " << i << ": " << *problem << "\n";
    else
      ++passed;
  }
  std::cout << "URL pattern conformance: " << passed << " of " << cases.size() - not_applicable
            << " applicable cases pass (" << not_applicable << " hold lone surrogates)\n"
            << failures.str();
  EXPECT_GE(passed, kConformanceFloor);
}

}  // namespace
}  // namespace kavru::url
