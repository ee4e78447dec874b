/*
 * Tests the HTTP side of the bridge: how a POST becomes a request, and how replies and parse
 * failures become responses. Most parsing tests start from full_post(), which is accepted as it
 * stands, and change one part through with_header() or json_post(), so that the outcome depends on
 * that part alone. failure_of() reduces a parse to its message. The response tests check status,
 * headers and body, and the last ones feed in broken UTF-8 and deeply nested JSON.
 */
#include "bridge/bridge_endpoint.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/channel_message.h"
#include "page_scripts/bridge_names.h"
#include "tests/support/page_input.h"
#include "url/url.h"

namespace kavru {
namespace {

BridgeHttpRequest full_post() {
  BridgeHttpRequest request;
  request.method = "POST";
  // The escapes stand for a colon and a bar, so the decoded command is "plugin:webview|print".
  request.path = "/plugin%3Awebview%7Cprint";
  request.headers.add("Content-Type", "application/json");
  request.headers.add("Kavru-Invoke-Key", "key");
  request.headers.add("Origin", "http://127.0.0.1:8080");
  request.headers.add("Kavru-Callback", "1");
  request.headers.add("Kavru-Error", "2");
  request.body = "{\"a\":1}";
  return request;
}

// Rebuilds the header list without the named field, then adds the new value if there is one;
// nullopt leaves the field out. Names are compared exactly here, so the caller must spell them as
// full_post() does, or the old field stays beside the new one.
BridgeHttpRequest with_header(std::string name, std::optional<std::string> value) {
  BridgeHttpRequest base = full_post();
  BridgeHttpRequest out = base;
  out.headers = HeaderMap();
  for (const auto& [field, old] : base.headers.fields()) {
    if (field != name) out.headers.add(field, old);
  }
  if (value) out.headers.add(name, *value);
  return out;
}

std::string failure_of(const BridgeHttpRequest& request) {
  auto parsed = parse_bridge_request(request);
  // A request that parses gives a marker text, so a test expecting an error fails with a readable
  // difference.
  return parsed ? "<parsed>" : parsed.error().message;
}

BridgeHttpRequest json_post(std::string body) {
  BridgeHttpRequest request = full_post();
  request.body = std::move(body);
  return request;
}

struct ParseCase {
  std::string header;
  std::optional<std::string> value;
  std::string message;
};

TEST(BridgeParse, EachStepHasItsMessage) {
  // Each header can fail in up to three ways: absent, holding bytes that aren't visible ASCII, or
  // holding an unusable value. For the ids, 4294967296 is 2^32 and no longer fits 32 bits, "12ab"
  // has trailing letters and "-1" has a sign that isn't allowed.
  const ParseCase cases[] = {
      {"Content-Type", "not a type", "unknown content type"},
      {"Content-Type", "text/html", "content type text/html is not implemented"},
      {"Kavru-Invoke-Key", std::nullopt, "missing Kavru-Invoke-Key header"},
      {"Kavru-Invoke-Key", "k\x01", "Kavru invoke key header value must be a string"},
      {"Origin", std::nullopt, "missing Origin header"},
      {"Origin", "http://\x7f", "Origin header value must be a string"},
      {"Origin", "null", "Origin header is not a valid URL"},
      {"Kavru-Callback", std::nullopt, "missing Kavru-Callback header"},
      {"Kavru-Callback", "\xc3\xa9", "Kavru callback header value must be a string"},
      {"Kavru-Callback", "4294967296", "Kavru callback header value must be a numeric string"},
      {"Kavru-Callback", "12ab", "Kavru callback header value must be a numeric string"},
      {"Kavru-Callback", "-1", "Kavru callback header value must be a numeric string"},
      {"Kavru-Error", std::nullopt, "missing Kavru-Error header"},
      {"Kavru-Error", "\xc3\xa9", "Kavru error header value must be a string"},
      {"Kavru-Error", "x", "Kavru error header value must be a numeric string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_of(with_header(c.header, c.value)), c.message) << c.header;
  }
}

TEST(BridgeParse, MissingWebViewComesFirst) {
  BridgeHttpRequest request;
  request.method = "POST";
  // The request also lacks every header, so this message shows that the web view is checked before
  // them.
  request.webview_present = false;
  EXPECT_EQ(failure_of(request), "failed to acquire webview reference");
}

TEST(BridgeParse, PostLackingEveryHeaderGetsTheInvokeKeyMessage) {
  BridgeHttpRequest request;
  request.method = "POST";
  request.path = "/greet";
  // Content-Type is missing too but causes no error of its own, since its absence means raw bytes.
  EXPECT_EQ(failure_of(request), "missing Kavru-Invoke-Key header");
}

TEST(BridgeParse, JsonSyntaxErrorGivesTheParserText) {
  BridgeHttpRequest request = full_post();
  request.body = "{";
  std::string message = failure_of(request);
  EXPECT_NE(message.find("parse error"), std::string::npos) << message;
}

TEST(BridgeParse, AcceptsPlusDecodesCommandAndDefaultsEmptyJson) {
  // A leading plus is accepted, and 4294967295 is the largest 32-bit id, so this is the upper edge
  // of the valid range.
  BridgeHttpRequest request = with_header("Kavru-Callback", "+4294967295");
  request.body.clear();
  auto parsed = parse_bridge_request(request);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const auto& out = parsed.value();
  EXPECT_EQ(out.command, "plugin:webview|print");
  EXPECT_EQ(out.callback_id, 4294967295u);
  EXPECT_EQ(out.error_id, 2u);
  // An empty body sent as JSON counts as an empty object, not as a syntax error.
  EXPECT_EQ(std::get<nlohmann::json>(out.body), nlohmann::json::object());
  EXPECT_EQ(url::serialize(out.url.address), "http://127.0.0.1:8080/");
  EXPECT_EQ(out.invoke_key, "key");
  // The field was added as "Kavru-Error", so finding it in lower case shows that lookup ignores
  // case.
  ASSERT_NE(out.headers.find("kavru-error"), nullptr);
}

TEST(BridgeParse, OctetStreamWhenContentTypeIsAbsentOrNotVisibleAscii) {
  for (std::optional<std::string> type :
       {std::optional<std::string>(), std::optional<std::string>("t\xc3\xa9")}) {
    BridgeHttpRequest request = with_header("Content-Type", type);
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end and leave the body empty.
    request.body = std::string("\x00\x01{", 3);
    auto parsed = parse_bridge_request(request);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(std::get<RawBytes>(parsed.value().body).bytes, request.body);
  }
}

TEST(BridgeParse, CommandIsDecodedLossilyAndQueryFree) {
  BridgeHttpRequest request = full_post();
  request.path = "/caf%C3%A9%FF";
  auto parsed = parse_bridge_request(request);
  ASSERT_TRUE(parsed.ok());
  // The escapes %C3%A9 form one valid character and are kept. %FF can't occur in UTF-8 and becomes
  // U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(parsed.value().command, "caf\xc3\xa9\xef\xbf\xbd");
}

TEST(BridgeResponses, MethodsAndCommonHeaders) {
  // POST gets no ready answer here, since it has to go through parsing and admission.
  EXPECT_FALSE(answer_without_admission("POST"));
  auto options = answer_without_admission("OPTIONS");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->status, 200);
  EXPECT_EQ(options->body, "");
  ASSERT_NE(options->headers.find("Access-Control-Allow-Headers"), nullptr);
  EXPECT_EQ(*options->headers.find("Access-Control-Allow-Headers"), "*");
  auto get = answer_without_admission("GET");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(*get->headers.find("Content-Type"), "text/plain");
  EXPECT_EQ(get->body, "only POST and OPTIONS are allowed");
  for (const auto* response : {&*options, &*get}) {
    EXPECT_EQ(*response->headers.find("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(*response->headers.find("Access-Control-Expose-Headers"), "Kavru-Response-Status");
  }
}

// A failed command is still status 200 with a JSON body; the page tells it from success by
// Kavru-Response-Status. A request that couldn't be parsed gets 500 and plain text without that
// header, but keeps the cross-origin header so that the page can read the message.
TEST(BridgeResponses, ReplyTable) {
  auto ok = response_for_reply(BridgeReply::ok_json("[1]"));
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(*ok.headers.find("Content-Type"), "application/json");
  EXPECT_EQ(*ok.headers.find("Kavru-Response-Status"), "ok");
  EXPECT_EQ(ok.body, "[1]");
  auto bytes = response_for_reply(BridgeReply::ok_bytes("\x01\x02"));
  EXPECT_EQ(*bytes.headers.find("Content-Type"), "application/octet-stream");
  EXPECT_EQ(*bytes.headers.find("Kavru-Response-Status"), "ok");
  auto failure = response_for_reply(BridgeReply::fail("Command x not found"));
  EXPECT_EQ(failure.status, 200);
  EXPECT_EQ(*failure.headers.find("Content-Type"), "application/json");
  EXPECT_EQ(*failure.headers.find("Kavru-Response-Status"), "error");
  EXPECT_EQ(failure.body, "\"Command x not found\"");
  auto parse = response_for_parse_failure("missing Origin header");
  EXPECT_EQ(parse.status, 500);
  EXPECT_EQ(*parse.headers.find("Content-Type"), "text/plain");
  EXPECT_EQ(parse.headers.find("Kavru-Response-Status"), nullptr);
  EXPECT_EQ(*parse.headers.find("Access-Control-Allow-Origin"), "*");
}

// The parser's error text may quote the two-byte character cut after its first byte, so the
// message can't be assumed to be valid UTF-8.
TEST(BridgeParse, UnreadableBodyOfAnyBytesGivesAValidAnswer) {
  BridgeHttpRequest request = json_post("\xC3\xA9");
  auto parsed = parse_bridge_request(request);
  ASSERT_FALSE(parsed.ok());
  EXPECT_TRUE(test::is_valid_utf8(response_for_parse_failure(parsed.error().message).body));
}

TEST(BridgeReplies, FailureTextsOfAnyBytesStayValidUtf8) {
  // By default the JSON library throws when it writes out a string with invalid UTF-8. Both the
  // script and the HTTP body must replace the byte 0xFF with U+FFFD instead.
  const BridgeReply reply = BridgeReply::fail(nlohmann::json("bad \xFF command"));
  std::string script;
  ASSERT_NO_THROW(script = channel_reply_script(1, 2, reply));
  EXPECT_TRUE(test::is_valid_utf8(script));
  std::string body;
  ASSERT_NO_THROW(body = response_for_reply(reply).body);
  EXPECT_EQ(body, "\"bad \xEF\xBF\xBD command\"");
}

// A body of 256 nested arrays must parse and one of 257 must be refused. The much deeper one has
// to end in the same message, so the limit must take effect before anything recurses through the
// whole value.
TEST(JsonNesting, EndpointBodiesNestAtMost256LevelsDeep) {
  for (const auto& c : test::kNestingCases) {
    auto parsed = parse_bridge_request(json_post(test::nested_arrays(c.depth)));
    if (!c.refusal) {
      EXPECT_TRUE(parsed.ok()) << c.depth << ": " << parsed.error().message;
      continue;
    }
    ASSERT_FALSE(parsed.ok()) << c.depth;
    EXPECT_EQ(parsed.error().message, c.refusal) << c.depth;
  }
}

}  // namespace
}  // namespace kavru
