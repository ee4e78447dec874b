#include "url/url.h"

#include <gtest/gtest.h>

#include <string>

#include "url/pattern/pattern.h"

namespace kavru::url {
namespace {

// What an input URL becomes: what origin rules and URL patterns match.

struct ParseCase {
  const char* input;
  const char* href;  // nullptr: not a URL
};

class UrlParser : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UrlParser, SerializesLikeABrowser) {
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
    Urls, UrlParser,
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
    Hosts, UrlParser,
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
    Bytes, UrlParser,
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

TEST(UrlParserSetters, PathStartsMustFitThePath) {
  auto opaque = url::parse("data:text");
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(url::parse_into("/x", *opaque, url::StartState::path_start));
  EXPECT_EQ(url::serialize(*opaque), "data:text");
  auto hierarchical = url::parse("https://h/a");
  ASSERT_TRUE(hierarchical);
  EXPECT_FALSE(url::parse_into("x", *hierarchical, url::StartState::opaque_path));
  EXPECT_EQ(url::serialize(*hierarchical), "https://h/a");
}

TEST(UrlParserRelative, ResolvesAgainstABase) {
  auto base = url::parse("https://pos.kavru.uz/a/b?q#f");
  ASSERT_TRUE(base);
  auto resolved = url::parse("../c?z", &*base);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(url::serialize(*resolved), "https://pos.kavru.uz/c?z");
  EXPECT_EQ(url::serialize(*url::parse("#g", &*base)), "https://pos.kavru.uz/a/b?q#g");
  EXPECT_EQ(url::serialize(*url::parse("//other/x", &*base)), "https://other/x");
}

TEST(UrlLength, LongerThanTheLimitIsNoUrl) {
  const std::string head = "https://pos.kavru.uz/";
  const std::string at_limit = head + std::string(url::kUrlLengthLimit - head.size(), 'a');
  EXPECT_TRUE(url::parse(at_limit));
  EXPECT_FALSE(url::parse(at_limit + "a"));
  auto pattern = compile_url_pattern("https://pos.kavru.uz/*");
  ASSERT_TRUE(pattern.ok());
  EXPECT_TRUE(url_pattern_matches(**pattern, at_limit));
  EXPECT_FALSE(url_pattern_matches(**pattern, at_limit + "a"));
}

// A label that needs IDNA processing is at most 63 octets once encoded, as
// in DNS; plain ASCII labels are only lowercased and keep no such limit.
TEST(UrlHosts, EncodedLabelsLongerThanDnsAllowsAreNoHosts) {
  const std::string at_limit = std::string(55, 'a') + "\u00FC";  // "xn--a...a-8yf", 63 octets
  auto parsed = url::parse("https://" + at_limit + ".test/");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->host, "xn--" + std::string(55, 'a') + "-8yf.test");
  EXPECT_FALSE(url::parse("https://a" + at_limit + ".test/"));
  EXPECT_TRUE(url::parse("https://" + std::string(300, 'a') + ".test/"));
}

}  // namespace
}  // namespace kavru::url
