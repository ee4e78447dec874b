#include "url/pattern/pattern.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "url/url.h"

namespace kavru {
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
  ASSERT_TRUE(compiled.matcher) << compiled.error;
  EXPECT_EQ(url_pattern_matches(*compiled.matcher, c.url), c.matches)
      << c.pattern << " vs " << c.url;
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
    EXPECT_FALSE(compile_url_pattern(pattern).matcher) << pattern;
  }
}

TEST(UrlPatternOriginRuleMatch, CopesWithVeryLongUrls) {
  auto compiled = compile_url_pattern("https://*.kavru.uz/*");
  ASSERT_TRUE(compiled.matcher) << compiled.error;
  std::string path(300000, 'a');
  EXPECT_TRUE(url_pattern_matches(*compiled.matcher, "https://pos.kavru.uz/" + path + "?" + path));
  EXPECT_FALSE(url_pattern_matches(*compiled.matcher, "https://pos.kavru.uz.evil/" + path));
}

TEST(UrlPatternOriginRuleMatch, ReportsNamedGroupsPerComponent) {
  auto compiled = compile_url_pattern("https://:shop.kavru.uz/sale/:id(\\d+)");
  ASSERT_TRUE(compiled.matcher) << compiled.error;
  auto result = url_pattern_exec(*compiled.matcher, std::string("https://pos.kavru.uz/sale/42"));
  ASSERT_TRUE(result.match);
  using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;
  EXPECT_EQ((*result.match)[UrlComponent::Hostname].groups, (Groups{{"shop", "pos"}}));
  EXPECT_EQ((*result.match)[UrlComponent::Pathname].groups, (Groups{{"id", "42"}}));
  EXPECT_FALSE(
      url_pattern_exec(*compiled.matcher, std::string("https://pos.kavru.uz/sale/x")).match);
  EXPECT_TRUE(url_pattern_has_regexp_groups(*compiled.matcher));
}

TEST(UrlPatternOriginRuleCompile, RejectsMalformedRulesWithAMessage) {
  for (const char* bad : {"https://pos.kavru.uz:99999/*", "https://bad host/*",
                          "https://x/(unclosed", "/relative/without/base", "https://x/:id/:id"}) {
    auto compiled = compile_url_pattern(bad);
    EXPECT_FALSE(compiled.matcher) << bad;
    EXPECT_FALSE(compiled.error.empty()) << bad;
  }
}

TEST(UrlPatternOriginRuleCompile, DropsTheDefaultPortAndLowercasesTheHost) {
  auto compiled = compile_url_pattern("https://POS.Kavru.uz:443/*");
  ASSERT_TRUE(compiled.matcher) << compiled.error;
  EXPECT_EQ(url_pattern_component(*compiled.matcher, UrlComponent::Protocol), "https");
  EXPECT_EQ(url_pattern_component(*compiled.matcher, UrlComponent::Hostname), "pos.kavru.uz");
  EXPECT_EQ(url_pattern_component(*compiled.matcher, UrlComponent::Port), "");
  EXPECT_EQ(url_pattern_component(*compiled.matcher, UrlComponent::Pathname), "/*");
}

// ---------------------------------------------------------------------------
// The URL parser underneath: what an input URL becomes before matching.

struct ParseCase {
  const char* input;
  const char* href;  // nullptr: not a URL
};

class UrlPatternUrlParser : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UrlPatternUrlParser, SerializesLikeABrowser) {
  const ParseCase& c = GetParam();
  auto parsed = url::parse(c.input);
  if (!c.href) {
    EXPECT_FALSE(parsed) << c.input;
    return;
  }
  ASSERT_TRUE(parsed) << c.input;
  EXPECT_EQ(url::serialize(*parsed), c.href);
}

INSTANTIATE_TEST_SUITE_P(
    UrlPatternUrls, UrlPatternUrlParser,
    ::testing::Values(
        ParseCase{"  HTTPS://Pos.Kavru.UZ:443/a/./b/../c?x=1#f  ",
                  "https://pos.kavru.uz/a/c?x=1#f"},
        ParseCase{"http://example.com:80", "http://example.com/"},
        ParseCase{"http://0x7f.1/", "http://127.0.0.1/"},
        ParseCase{"http://2130706433/", "http://127.0.0.1/"},
        ParseCase{"http://256.256.256.256/", nullptr},
        ParseCase{"http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080/"},
        ParseCase{"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
        ParseCase{"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
        ParseCase{"http://[::1/", nullptr},
        ParseCase{"https://café.example/", "https://xn--caf-dma.example/"},
        ParseCase{"https://münchen.de/", "https://xn--mnchen-3ya.de/"},
        ParseCase{"https://u:p w@h/ä b?q r'#f`g", "https://u:p%20w@h/%C3%A4%20b?q%20r%27#f%60g"},
        ParseCase{"https:\\\\h\\p", "https://h/p"}, ParseCase{"https://exa mple.com/", nullptr},
        ParseCase{"https://h:99999/", nullptr}, ParseCase{"foo://Host/p q", "foo://Host/p%20q"},
        ParseCase{"data:text/plain,a b", "data:text/plain,a b"},
        ParseCase{"file:///C|/x/../y", "file:///C:/y"}, ParseCase{"/relative", nullptr}));

// Host names as a browser's address bar turns them into ASCII: full-width
// letters, the ideographic full stop, soft hyphens and zero-width spaces are
// mapped, uppercase is lowered (nontransitionally: "ß" stays), STD3 rules are
// off; bad punycode, disallowed code points, leading marks, joiners out of
// context and the bidi rule make no host; a NUL does not cut the name short.
// A space before the query or fragment of an opaque path is kept encoded.
INSTANTIATE_TEST_SUITE_P(
    UrlPatternUrlHosts, UrlPatternUrlParser,
    ::testing::Values(
        ParseCase{"http://\uFF27\uFF4F.com/", "http://go.com/"},
        ParseCase{"http://www.foo\u3002bar.com/", "http://www.foo.bar.com/"},
        ParseCase{"http://ex\u00ADample.com/", "http://example.com/"},
        ParseCase{"http://ex\u200Bample.com/", "http://example.com/"},
        ParseCase{"http://EXAMPLE.Com/", "http://example.com/"},
        ParseCase{"http://\u00DCBER.de/", "http://xn--ber-goa.de/"},
        ParseCase{"http://Stra\u00DFe.de/", "http://xn--strae-oqa.de/"},
        ParseCase{"http://XN--BCHER-KVA.ch/", "http://xn--bcher-kva.ch/"},
        ParseCase{"http://a_b.example/", "http://a_b.example/"},
        ParseCase{"http://xn--a.com/", nullptr}, ParseCase{"http://xn--/", nullptr},
        ParseCase{"http://\uFFFF.com/", nullptr}, ParseCase{"http://\u2028.com/", nullptr},
        ParseCase{"http://\u0301a.com/", nullptr}, ParseCase{"http://a\u200Db.com/", nullptr},
        ParseCase{"http://\u05D0a.com/", nullptr},
        ParseCase{"http://\u05D01.com/", "http://xn--1-zhc.com/"},
        ParseCase{"http://\u00FC%00.com/", nullptr}, ParseCase{"http://\u00FC.a%3Cb/", nullptr},
        ParseCase{"http://%C3%BC.com/", "http://xn--tda.com/"},
        ParseCase{"http://\u00FC.com./", "http://xn--tda.com./"},
        ParseCase{"data:a b ?q", "data:a b%20?q"}, ParseCase{"data:a b #f", "data:a b%20#f"},
        ParseCase{"data:a b  c", "data:a b  c"}));

// The parser reads UTF-8 as it goes: invalid sequences read as U+FFFD before
// tabs and newlines are dropped (so the bytes around a tab never join into
// one character), and characters beyond ASCII keep all their bytes wherever
// they stand: in the userinfo read again after the "@", in opaque hosts and
// paths, in the query and fragment.
INSTANTIATE_TEST_SUITE_P(
    UrlPatternUrlBytes, UrlPatternUrlParser,
    ::testing::Values(ParseCase{"https://h/\xC3\t\xA9", "https://h/%EF%BF%BD%EF%BF%BD"},
                      ParseCase{"https://h/\xC3\xA9", "https://h/%C3%A9"},
                      ParseCase{"https://h/\xE2\x82x\xFF", "https://h/%EF%BF%BDx%EF%BF%BD"},
                      ParseCase{"https://h/?\xFF#\xC0\xAF",
                                "https://h/?%EF%BF%BD#%EF%BF%BD%EF%BF%BD"},
                      ParseCase{"https://\u00FC:\u00F6:x@h/", "https://%C3%BC:%C3%B6%3Ax@h/"},
                      ParseCase{"https://a@b@\u00FC.com/", "https://a%40b@xn--tda.com/"},
                      ParseCase{"https://h/?\u00E9'#\u00E9`", "https://h/?%C3%A9%27#%C3%A9%60"},
                      ParseCase{"foo://h\u00E9/p?\u00E9'", "foo://h%C3%A9/p?%C3%A9'"},
                      ParseCase{"data:\u00E9 b ?q", "data:%C3%A9 b%20?q"},
                      ParseCase{"https://[::1\u00E9]/", nullptr},
                      ParseCase{"file:///C\u00E9/x", "file:///C%C3%A9/x"}));

TEST(UrlPatternUrlParserSetters, PathStartsMustFitThePath) {
  auto opaque = url::parse("data:text");
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(url::parse_into("/x", *opaque, url::StartState::PathStart));
  EXPECT_EQ(url::serialize(*opaque), "data:text");
  auto hierarchical = url::parse("https://h/a");
  ASSERT_TRUE(hierarchical);
  EXPECT_FALSE(url::parse_into("x", *hierarchical, url::StartState::OpaquePath));
  EXPECT_EQ(url::serialize(*hierarchical), "https://h/a");
}

TEST(UrlPatternUrlParserRelative, ResolvesAgainstABase) {
  auto base = url::parse("https://pos.kavru.uz/a/b?q#f");
  ASSERT_TRUE(base);
  auto resolved = url::parse("../c?z", &*base);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(url::serialize(*resolved), "https://pos.kavru.uz/c?z");
  EXPECT_EQ(url::serialize(*url::parse("#g", &*base)), "https://pos.kavru.uz/a/b?q#g");
  EXPECT_EQ(url::serialize(*url::parse("//other/x", &*base)), "https://other/x");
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
  return options.is_object() && options.value("ignoreCase", false) ? UrlPatternCase::Insensitive
                                                                   : UrlPatternCase::Sensitive;
}

UrlPatternCompileResult compile_case(const json& args) {
  if (args.empty()) return compile_url_pattern(UrlPatternInit{});
  if (args[0].is_string()) {
    std::optional<std::string> base;
    json options;
    if (args.size() > 1 && args[1].is_string()) base = args[1].get<std::string>();
    if (args.size() > 1 && args[1].is_object()) options = args[1];
    if (args.size() > 2) {
      if (!args[1].is_string()) return {nullptr, "the base URL must be a string"};
      options = args[2];
    }
    return compile_url_pattern(args[0].get<std::string>(),
                               base ? std::optional<std::string_view>(*base) : std::nullopt,
                               letter_case_of(options));
  }
  if (args.size() > 1 && args[1].is_string())
    return {nullptr, "a component object takes no base URL"};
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
      {UrlComponent::Protocol, {}},
      {UrlComponent::Hostname, {"protocol"}},
      {UrlComponent::Port, {"protocol", "hostname"}},
      {UrlComponent::Username, {}},
      {UrlComponent::Password, {}},
      {UrlComponent::Pathname, {"protocol", "hostname", "port"}},
      {UrlComponent::Search, {"protocol", "hostname", "port", "pathname"}},
      {UrlComponent::Hash, {"protocol", "hostname", "port", "pathname", "search"}}};
  if (object) {
    for (const auto& e : earlier.at(c))
      if (args[0].contains(e)) return "*";
  }
  std::optional<url::Url> base;
  if (object && args[0].contains("baseURL"))
    base = url::parse(args[0]["baseURL"].get<std::string>());
  else if (args.size() > 1 && args[1].is_string())
    base = url::parse(args[1].get<std::string>());
  if (base && c != UrlComponent::Username && c != UrlComponent::Password) {
    switch (c) {
      case UrlComponent::Protocol:
        return base->scheme;
      case UrlComponent::Hostname:
        return base->host.value_or("");
      case UrlComponent::Port:
        return base->port ? std::to_string(*base->port) : "";
      case UrlComponent::Pathname:
        return base->path;
      case UrlComponent::Search:
        return base->query.value_or("");
      case UrlComponent::Hash:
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
    if (compiled.matcher) return "compiled a pattern that must be rejected";
    return std::nullopt;
  }
  if (!compiled.matcher) return "rejected a valid pattern: " + compiled.error;
  const UrlPatternMatcher& matcher = *compiled.matcher;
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
    return result.error.empty() ? std::optional<std::string>("accepted invalid input")
                                : std::nullopt;
  if (!result.error.empty()) return "input rejected: " + result.error;
  if (expected_match.is_null())
    return result.match ? std::optional<std::string>("matched, expected no match") : std::nullopt;
  if (!result.match) return "no match, expected a match";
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
    if (auto problem = check_groups(expected, (*result.match)[c]))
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
}  // namespace kavru
