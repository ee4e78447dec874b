/*
 * Feeds message text to parse_channel_message and checks the request or error that comes back,
 * then checks the scripts that carry replies and errors into the page. A parse error's message is
 * what console_error_script shows, so text of odd bytes is run through both. The JsonNesting tests
 * splice raw payload text into a message and measure depth over the whole message.
 */
#include "bridge/channel_message.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/page_json.h"
#include "page_scripts/bridge_names.h"
#include "tests/support/page_input.h"
#include "url/url.h"

namespace kavru {
namespace {

TEST(ChannelMessages, ReadsAMessage) {
  nlohmann::json message = {
      {"cmd", "greet"},
      {"callback", 7},
      {"error", 8},
      {"payload", {{"a", 1}}},
      {"options", {{"headers", {{"X-A", "b"}}}, {"customProtocolIpcBlocked", true}}},
      {std::string(kInvokeKeyField), "key"}};
  auto parsed = parse_channel_message(message.dump(), "https://pos.test/sale?x=1");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const auto& request = parsed.value();
  EXPECT_EQ(request.command, "greet");
  EXPECT_EQ(request.callback_id, 7u);
  EXPECT_EQ(request.error_id, 8u);
  EXPECT_EQ(std::get<nlohmann::json>(request.body), (nlohmann::json{{"a", 1}}));
  // The header goes in as X-A and is found as x-a, so the lookup does not depend on the page's
  // spelling.
  EXPECT_EQ(*request.headers.find("x-a"), "b");
  EXPECT_EQ(request.invoke_key, "key");
  EXPECT_EQ(url::serialize(request.url.address), "https://pos.test/sale?x=1");
}

TEST(ChannelMessages, UnreadableMessagesBecomeConsoleErrors) {
  // In turn: not JSON, not an object, a cmd that is no string, a negative callback id, and good
  // ids with neither payload nor invoke key.
  for (const char* text :
       {"not json", "[1]", "{\"cmd\":1}", "{\"cmd\":\"a\",\"callback\":-1,\"error\":1}",
        "{\"cmd\":\"a\",\"callback\":1,\"error\":2}"}) {
    auto parsed = parse_channel_message(text, "https://pos.test/");
    ASSERT_FALSE(parsed.ok()) << text;
  }
  EXPECT_EQ(console_error_script("bad \"x\""), "console.error(\"bad \\\"x\\\"\")");
}

TEST(ChannelMessages, ReplyScriptsAndTheLiteralLimit) {
  EXPECT_EQ(channel_reply_script(1, 2, BridgeReply::ok_json("{\"a\":1}")),
            "window.__KAVRU_INTERNALS__.runCallback(1, {\"a\":1})");
  EXPECT_EQ(channel_reply_script(1, 2, BridgeReply::fail("no")),
            "window.__KAVRU_INTERNALS__.runCallback(2, \"no\")");
  // The brackets put this two bytes over the limit, so the reply goes in as a quoted string for
  // JSON.parse.
  std::string big = "[" + std::string(kLiteralReplyLimit, ' ') + "]";
  EXPECT_EQ(
      channel_reply_script(1, 2, BridgeReply::ok_json(big)),
      "window.__KAVRU_INTERNALS__.runCallback(1, JSON.parse(" + nlohmann::json(big).dump() + "))");
  // Two brackets and limit - 2 spaces make exactly the limit, which still goes in as a literal.
  std::string exact = "[" + std::string(kLiteralReplyLimit - 2, ' ') + "]";
  EXPECT_EQ(channel_reply_script(1, 2, BridgeReply::ok_json(exact)),
            "window.__KAVRU_INTERNALS__.runCallback(1, " + exact + ")");
  // Seven bytes over the limit with its quotes, yet still a literal: a reply that is one JSON
  // string is not wrapped.
  std::string long_string = nlohmann::json(std::string(kLiteralReplyLimit + 5, 'a')).dump();
  EXPECT_EQ(channel_reply_script(1, 2, BridgeReply::ok_json(long_string)),
            "window.__KAVRU_INTERNALS__.runCallback(1, " + long_string + ")");
}

// Non-JSON text with a multibyte character, or with what a lone surrogate
// becomes on the way out of the page, once made the console error throw.
TEST(ChannelMessages, UnreadableTextOfAnyBytesGivesAValidConsoleError) {
  for (const std::string text :
       {"\xC3\xA9", "\xED\xA0\x80", "x\xFF", "\"\xC3", "{\"cmd\":\"\xED\xB0\x80\"}"}) {
    auto parsed = parse_channel_message(text, "https://pos.test/");
    ASSERT_FALSE(parsed.ok()) << text;
    std::string script;
    // nlohmann's dump throws on invalid UTF-8 by default, so an error that quotes the page's bytes
    // needs them dealt with before it becomes a literal.
    ASSERT_NO_THROW(script = console_error_script(parsed.error().message)) << text;
    EXPECT_TRUE(test::is_valid_utf8(script)) << script;
    EXPECT_EQ(script.rfind("console.error(\"", 0), 0u) << script;
  }
}

std::string channel_message_with_payload(const std::string& payload) {
  return R"({"cmd":"a","callback":1,"error":2,"payload":)" + payload + R"(,")" +
         std::string(kInvokeKeyField) + R"(":"k"})";
}

TEST(JsonNesting, ChannelMessagesNestAtMost256LevelsDeep) {
  for (const auto& c : test::kNestingCases) {
    // The message object itself is one level.
    auto parsed = parse_channel_message(
        channel_message_with_payload(test::nested_arrays(c.depth - 1)), "https://pos.test/");
    // A null refusal marks a depth that has to parse.
    if (!c.refusal) {
      EXPECT_TRUE(parsed.ok()) << c.depth << ": " << parsed.error().message;
      continue;
    }
    ASSERT_FALSE(parsed.ok()) << c.depth;
    EXPECT_EQ(parsed.error().message, c.refusal) << c.depth;
  }
}

TEST(JsonNesting, BracketsInsideStringsDoNotCount) {
  // The string begins with an escaped quote. A scan that took it for the closing one would count
  // the brackets after it, twice the limit, and refuse the message.
  const std::string text = "\"\\\"" + std::string(kJsonNestingLimit * 2, '[') + "\"";
  auto parsed = parse_channel_message(channel_message_with_payload(text), "https://pos.test/");
  EXPECT_TRUE(parsed.ok());
}

}  // namespace
}  // namespace kavru
