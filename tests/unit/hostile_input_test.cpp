// Inputs any page or frame can send, each of which once ended the program.
#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge_endpoint.h"
#include "bridge/channel_message.h"
#include "bridge/page_json.h"
#include "common/text_decoding.h"
#include "page_scripts/bridge_names.h"
#include "url/pattern/pattern.h"
#include "url/url.h"
#include "url/url_text.h"

namespace kavru {
namespace {

// Whether `text` is UTF-8 that a strict decoder accepts whole.
bool is_valid_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = read_utf8(text, i);
    if (step.code_point == 0xFFFD && text.compare(i, 3, "\xEF\xBF\xBD") != 0) return false;
    i += step.length;
  }
  return true;
}

BridgeHttpRequest json_post(std::string body) {
  BridgeHttpRequest request;
  request.method = "POST";
  request.path = "/cmd";
  request.headers.add("Content-Type", "application/json");
  request.headers.add(std::string(kInvokeKeyHeader), "key");
  request.headers.add("Origin", "http://127.0.0.1:8080");
  request.headers.add(std::string(kCallbackHeader), "1");
  request.headers.add(std::string(kErrorHeader), "2");
  request.body = std::move(body);
  return request;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u32string code_points;
};

TEST(Utf8Decoding, OneDecoderForUrlsAndPages) {
  const DecodeCase cases[] = {
      {"ascii", "ab", U"ab"},
      {"two bytes", "\xC3\xA9", U"\u00E9"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
      {"lone surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated", "a\xE2\x82", U"a\uFFFD"},
      {"stray continuation", "\x80z", U"\uFFFDz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url::to_code_points(c.bytes), c.code_points) << c.name;
    EXPECT_EQ(utf8_lossy(c.bytes), url::to_utf8(c.code_points)) << c.name;
  }
}

// Non-JSON text with a multibyte character, or with what a lone surrogate
// becomes on the way out of the page, once made the console error throw.
TEST(ChannelMessages, UnreadableTextOfAnyBytesGivesAValidConsoleError) {
  for (const std::string text :
       {"\xC3\xA9", "\xED\xA0\x80", "x\xFF", "\"\xC3", "{\"cmd\":\"\xED\xB0\x80\"}"}) {
    auto parsed = parse_channel_message(text, "https://pos.test/");
    ASSERT_FALSE(parsed.ok()) << text;
    std::string script;
    ASSERT_NO_THROW(script = console_error_script(parsed.error().message)) << text;
    EXPECT_TRUE(is_valid_utf8(script)) << script;
    EXPECT_EQ(script.rfind("console.error(\"", 0), 0u) << script;
  }
}

TEST(BridgeParse, UnreadableBodyOfAnyBytesGivesAValidAnswer) {
  BridgeHttpRequest request = json_post("\xC3\xA9");
  auto parsed = parse_bridge_request(request);
  ASSERT_FALSE(parsed.ok());
  EXPECT_TRUE(is_valid_utf8(response_for_parse_failure(parsed.error().message).body));
}

TEST(BridgeReplies, FailureTextsOfAnyBytesStayValidUtf8) {
  const BridgeReply reply = BridgeReply::fail(nlohmann::json("bad \xFF command"));
  std::string script;
  ASSERT_NO_THROW(script = channel_reply_script(1, 2, reply));
  EXPECT_TRUE(is_valid_utf8(script));
  std::string body;
  ASSERT_NO_THROW(body = response_for_reply(reply).body);
  EXPECT_EQ(body, "\"bad \xEF\xBF\xBD command\"");
}

std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

std::string channel_message_with_payload(const std::string& payload) {
  return R"({"cmd":"a","callback":1,"error":2,"payload":)" + payload + R"(,")" +
         std::string(kInvokeKeyField) + R"(":"k"})";
}

// The depth pages are promised, written out rather than read from
// kJsonNestingLimit, so that a changed limit fails here instead of moving the
// tests along with it.
constexpr const char* kTooDeep = "JSON nested more than 256 levels deep";

struct NestingCase {
  std::size_t depth;
  const char* refusal;  // nullptr: accepted
};

constexpr NestingCase kNestingCases[] = {
    {256, nullptr},
    {257, kTooDeep},
    // Some 60,000 levels once overflowed the stack while the payload was copied.
    {200000, kTooDeep},
};

TEST(JsonNesting, ChannelMessagesNestAtMost256LevelsDeep) {
  for (const auto& c : kNestingCases) {
    // The message object itself is one level.
    auto parsed = parse_channel_message(channel_message_with_payload(nested_arrays(c.depth - 1)),
                                        "https://pos.test/");
    if (!c.refusal) {
      EXPECT_TRUE(parsed.ok()) << c.depth << ": " << parsed.error().message;
      continue;
    }
    ASSERT_FALSE(parsed.ok()) << c.depth;
    EXPECT_EQ(parsed.error().message, c.refusal) << c.depth;
  }
}

TEST(JsonNesting, BracketsInsideStringsDoNotCount) {
  const std::string text = "\"\\\"" + std::string(kJsonNestingLimit * 2, '[') + "\"";
  auto parsed = parse_channel_message(channel_message_with_payload(text), "https://pos.test/");
  EXPECT_TRUE(parsed.ok());
}

TEST(JsonNesting, EndpointBodiesNestAtMost256LevelsDeep) {
  for (const auto& c : kNestingCases) {
    auto parsed = parse_bridge_request(json_post(nested_arrays(c.depth)));
    if (!c.refusal) {
      EXPECT_TRUE(parsed.ok()) << c.depth << ": " << parsed.error().message;
      continue;
    }
    ASSERT_FALSE(parsed.ok()) << c.depth;
    EXPECT_EQ(parsed.error().message, c.refusal) << c.depth;
  }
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
    UrlPatternCompileResult result;
    ASSERT_NO_THROW(result = compile_url_pattern(pattern)) << pattern.substr(0, 40);
    EXPECT_EQ(result.matcher, nullptr) << pattern.substr(0, 40);
    EXPECT_FALSE(result.error.empty()) << pattern.substr(0, 40);
  }
  UrlPatternInit init;
  init.protocol = "https";
  init.pathname = "a/..";
  UrlPatternCompileResult result;
  ASSERT_NO_THROW(result = compile_url_pattern(init));
  EXPECT_EQ(result.matcher, nullptr);
  // Within the limits, groups still compile.
  EXPECT_NE(compile_url_pattern(nested_groups(kUrlPatternNestingLimit - 4)).matcher, nullptr);
}

TEST(UrlPatternExec, InputPathnamesClimbingAboveTheStartDoNotMatch) {
  auto pattern = compile_url_pattern("https://h/*");
  ASSERT_NE(pattern.matcher, nullptr) << pattern.error;
  UrlPatternInit input;
  input.protocol = "https";
  input.hostname = "h";
  input.pathname = "a/..";
  UrlPatternExecResult result;
  ASSERT_NO_THROW(result = url_pattern_exec(*pattern.matcher, input));
  EXPECT_FALSE(result.match);
}

TEST(UrlLength, LongerThanTheLimitIsNoUrl) {
  const std::string head = "https://pos.kavru.uz/";
  const std::string at_limit = head + std::string(url::kUrlLengthLimit - head.size(), 'a');
  EXPECT_TRUE(url::parse(at_limit));
  EXPECT_FALSE(url::parse(at_limit + "a"));
  auto pattern = compile_url_pattern("https://pos.kavru.uz/*");
  ASSERT_NE(pattern.matcher, nullptr);
  EXPECT_TRUE(url_pattern_matches(*pattern.matcher, at_limit));
  EXPECT_FALSE(url_pattern_matches(*pattern.matcher, at_limit + "a"));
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
}  // namespace kavru
