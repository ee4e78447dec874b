// The portable shell driven through an in-memory host, with no display: what
// the platform copies out of its web view goes in, and every script, window
// call and response the core hands back is checked.
#include "bridge/shell_bridge.h"

#include <gtest/gtest.h>

#include "bridge/channel_message.h"
#include "page_scripts/bridge_names.h"
#include "page_scripts/page_scripts.h"
#include "shell/window_events.h"
#include "tests/support/in_memory_host.h"

namespace kavru {
namespace {

using nlohmann::json;
using test_support::InMemoryHost;

// The fixture builds a ShellBridge on an in-memory host that has one open window, "main". A test
// puts in channel messages through send, or endpoint requests directly, and reads the outcome in
// three places: scripts for the page in host_.scripts, window actions in host_.calls, and what the
// observer was told in observed_. Replies to channel messages are themselves scripts, so they
// share a list with event deliveries, and their order there is part of what is checked. Taking the
// scripts empties that list, so a test takes them before the step it wants to look at alone.
constexpr const char* kKey = "0123456789abcdefghij";
constexpr const char* kPage = "kavru://localhost/index.html";
constexpr std::uint32_t kCallback = 7;
constexpr std::uint32_t kError = 8;

// Every command the page scripts invoke, granted to local pages of "main".
CapabilityTable granting_table() {
  CapabilityTable table;
  CommandGrant grant;
  grant.window_patterns = {"main"};
  grant.webview_patterns = {"main"};
  grant.origin.kind = OriginRule::Kind::local;
  // Tests below count on plugin:window|close and plugin:app|version being refused, so granting
  // either of them here would break those tests.
  for (const char* command :
       {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit",
        "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize",
        "plugin:webview|set_webview_zoom", "plugin:webview|print"}) {
    table.allowed[command] = {grant};
  }
  return table;
}

// The tests share no state: gtest makes a new fixture, with its own host, bridge and observations,
// for each one.
class ShellBridgeTest : public ::testing::Test {
 protected:
  ShellBridgeTest() {
    WindowConfig window;
    window.label = "main";
    window.zoom_hotkeys_enabled = true;
    config_.windows = {window};
    // Not the default, so that the option is seen to come from the configuration.
    config_.security.freeze_prototype = true;
    BridgeSettings settings;
    // The bridge gets a copy, so a change to config_ after this line does not reach it.
    settings.config = std::make_shared<const AppConfig>(config_);
    settings.capabilities = granting_table();
    settings.invoke_key = kKey;
    settings.transport_script = "/* transport */";
    // The observer writes into the fixture through this, and each observation is kept as one JSON
    // object with the keys what and detail.
    settings.observer = [this](std::string_view what, const json& detail) {
      observed_.push_back({{"what", what}, {"detail", detail}});
    };
    host_.open("main");
    // The one in-memory host fills both host parameters, so scripts and window actions end up in
    // the same object.
    auto created = ShellBridge::create(std::move(settings), host_, host_);
    if (!created) {
      ADD_FAILURE() << created.error().message;
      return;
    }
    bridge_ = std::move(*created);
  }

  // Sends one message-channel message from the page of "main".
  void send(std::string command, json payload, std::string key = kKey) {
    // The invoke key travels inside the message, next to the two callback numbers that the reply
    // script has to name. The page's address is not part of the message; it is handed over
    // separately, as the platform would report it.
    json message = {{"cmd", std::move(command)},
                    {"callback", kCallback},
                    {"error", kError},
                    {"payload", std::move(payload)},
                    {std::string(kInvokeKeyField), std::move(key)}};
    bridge_->receive_channel_message("main", message.dump(), kPage);
  }

  // The scripts run since the last call.
  std::vector<InMemoryHost::Script> take_scripts() { return std::exchange(host_.scripts, {}); }

  // The expected text comes from the same function that makes a channel reply, so a comparison
  // checks which reply was given and to which callbacks, not how the script is worded.
  static std::string reply_script(const BridgeReply& reply) {
    return channel_reply_script(kCallback, kError, reply);
  }

  AppConfig config_;
  InMemoryHost host_;
  std::vector<json> observed_;
  // Declared last and so destroyed first, while the host it was created on and the list its
  // observer fills still exist.
  std::unique_ptr<ShellBridge> bridge_;
};

// The table tells two kinds of failure apart. A zoom value of "big" passes the grant and fails on
// its argument, while the last two commands stop at the grant; in both kinds the host gets no
// call.
TEST_F(ShellBridgeTest, ChannelInvocationsReachTheHostAndReplyInThePage) {
  struct Case {
    const char* command;
    json payload;
    BridgeReply reply;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"plugin:window|start_dragging", json::object(), BridgeReply::ok_json("null"), {"drag main"}},
      {"plugin:window|internal_toggle_maximize",
       json::object(),
       BridgeReply::ok_json("null"),
       {"maximize main"}},
      {"plugin:webview|set_webview_zoom",
       {{"value", 1.5}},
       BridgeReply::ok_json("null"),
       {"zoom main 1.5"}},
      {"plugin:webview|set_webview_zoom",
       {{"value", "big"}},
       BridgeReply::fail("invalid args for command set_webview_zoom: value must be a number"),
       {}},
      {"plugin:window|close",
       json::object(),
       BridgeReply::fail("Command plugin:window|close not allowed by ACL"),
       {}},
      {"plugin:app|version",
       json::object(),
       BridgeReply::fail("Command plugin:app|version not allowed by ACL"),
       {}},
  };
  for (const auto& c : cases) {
    // Calls pile up in the host, so they are cleared for each case to be compared with its own
    // list alone.
    host_.calls.clear();
    send(c.command, c.payload);
    auto scripts = take_scripts();
    ASSERT_EQ(scripts.size(), 1u) << c.command;
    EXPECT_EQ(scripts[0].label, "main");
    EXPECT_EQ(scripts[0].source, reply_script(c.reply)) << c.command;
    EXPECT_EQ(host_.calls, c.calls) << c.command;
  }
}

// A wrong key gets silence, with no error reply to the page, while a message that cannot be read
// is reported on the page's console.
TEST_F(ShellBridgeTest, WrongKeyAndUnreadableMessages) {
  send("plugin:window|start_dragging", json::object(), "wrong key");
  EXPECT_TRUE(take_scripts().empty());
  EXPECT_TRUE(host_.calls.empty());

  // There are no callback numbers in this message to reply to, so the error can only be a console
  // script. It has no key either, and is reported all the same.
  bridge_->receive_channel_message("main", "{\"cmd\":1}", kPage);
  auto scripts = take_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].source, console_error_script("invalid message: `cmd` must be a string"));
}

TEST_F(ShellBridgeTest, WindowCommandsOfAClosedWindowFail) {
  // The window is still open here, so the failure of the drag comes back to the page as an
  // ordinary error reply.
  host_.has_pointer = false;
  send("plugin:window|start_dragging", json::object());
  EXPECT_EQ(take_scripts().at(0).source,
            reply_script(BridgeReply::fail("no pointer to drag the window with")));

  // The reply of a closed window's page has nowhere to go; the host is not
  // asked to act on it either.
  host_.close("main");
  send("plugin:window|internal_toggle_maximize", json::object());
  EXPECT_TRUE(take_scripts().empty());
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(ShellBridgeTest, PrintRepliesWhenTheDialogHasClosed) {
  send("plugin:webview|print", json::object());
  // The reply is held back while the dialog is open; finish_print is what releases it.
  EXPECT_TRUE(take_scripts().empty());
  ASSERT_EQ(host_.prints.size(), 1u);
  EXPECT_EQ(host_.prints[0].label, "main");
  host_.finish_print(PrintEnd::closed);
  EXPECT_EQ(take_scripts().at(0).source, reply_script(BridgeReply::ok_json("null")));

  send("plugin:webview|print", json::object());
  // The page is told of a failed print in general words, without the cause.
  host_.finish_print(PrintEnd::failed);
  EXPECT_EQ(take_scripts().at(0).source, reply_script(BridgeReply::fail("internal error")));
}

TEST_F(ShellBridgeTest, ListenEmitUnlisten) {
  send("plugin:event|listen", {{"event", "sale"}, {"handler", 42}});
  auto scripts = take_scripts();
  ASSERT_EQ(scripts.size(), 2u);  // the registration, then the reply with the id
  // The number 42 is the page's own handler, and it appears in the registration script. The id in
  // the reply is the bridge's, and the first one given out is 1.
  EXPECT_NE(scripts[0].source.find("JSON.parse('42')"), std::string::npos);
  EXPECT_EQ(scripts[1].source, reply_script(BridgeReply::ok_json("1")));

  send("plugin:event|emit", {{"event", "sale"}, {"payload", {{"total", 5}}}});
  scripts = take_scripts();
  ASSERT_EQ(scripts.size(), 2u);  // the delivery, then the reply
  // Delivery names the listener by the id 1, not by the handler 42.
  EXPECT_EQ(scripts[0].source, event_delivery_script("sale", {{"total", 5}}, {1}));

  send("plugin:event|unlisten", {{"event", "sale"}, {"eventId", 1}});
  scripts = take_scripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].source, listener_removal_script("sale", 1));

  // No payload is given this time, which is allowed.
  send("plugin:event|emit", {{"event", "sale"}});
  scripts = take_scripts();
  ASSERT_EQ(scripts.size(), 1u);  // the reply only: nobody listens
  EXPECT_EQ(scripts[0].source, reply_script(BridgeReply::ok_json("null")));
}

// A till navigates all day: each page's listeners go with the page, and
// events reach only the current document's.
TEST_F(ShellBridgeTest, ListenersGoWithTheirDocument) {
  // Each pass starts a new document, which drops the listener of the pass before. The ids count on
  // across documents: the three listeners get 1, 2 and 3, so 3 is the one left.
  for (int page = 0; page < 3; ++page) {
    bridge_->document_started("main");
    send("plugin:event|listen", {{"event", "sale"}, {"handler", 40 + page}});
  }
  // Throws away the registrations and replies of the loop, so that the emit below is looked at
  // alone.
  take_scripts();
  send("plugin:event|emit", {{"event", "sale"}});
  auto scripts = take_scripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].source, event_delivery_script("sale", nullptr, {3}));

  // Another web view's new document leaves this one's listeners.
  bridge_->document_started("other");
  send("plugin:event|emit", {{"event", "sale"}});
  EXPECT_EQ(take_scripts().at(0).source, event_delivery_script("sale", nullptr, {3}));

  bridge_->document_started("main");
  send("plugin:event|emit", {{"event", "sale"}});
  scripts = take_scripts();
  ASSERT_EQ(scripts.size(), 1u);  // the reply only
  EXPECT_EQ(scripts[0].source, reply_script(BridgeReply::ok_json("null")));

  std::vector<json> dropped;
  for (const auto& seen : observed_) {
    if (seen["what"] == "document-started") dropped.push_back(seen["detail"]);
  }
  // Three starts in the loop, one of "other" and the last of "main".
  ASSERT_EQ(dropped.size(), 5u);
  // The first document had none before it, so nothing was dropped; by the third, the listener of
  // the second goes.
  EXPECT_EQ(dropped[0], (json{{"label", "main"}, {"listeners_dropped", 0}}));
  EXPECT_EQ(dropped[2], (json{{"label", "main"}, {"listeners_dropped", 1}}));
  EXPECT_EQ(dropped[3], (json{{"label", "other"}, {"listeners_dropped", 0}}));
  EXPECT_EQ(dropped[4], (json{{"label", "main"}, {"listeners_dropped", 1}}));
}

TEST_F(ShellBridgeTest, WindowEventsReachListenersOnceForEachChange) {
  // One listener names its window as the target and the other names none; events raised for "main"
  // reach both.
  send("plugin:event|listen", {{"event", "kavru://move"},
                               {"target", {{"kind", "Window"}, {"label", "main"}}},
                               {"handler", 1}});
  send("plugin:event|listen", {{"event", "kavru://focus"}, {"handler", 2}});
  take_scripts();

  WindowEvents events(*bridge_, "main");
  events.moved(10, 20);
  events.moved(10, 20);  // the toolkit's repeat of the same position
  events.moved(11, 20);
  events.raise("focus");
  events.resized(800, 600);  // nobody listens
  auto scripts = take_scripts();
  // Of three moves two are delivered, and focus makes the third script. No reply is among them,
  // because the page invoked nothing.
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[0].source, event_delivery_script("kavru://move", {{"x", 10}, {"y", 20}}, {1}));
  EXPECT_EQ(scripts[1].source, event_delivery_script("kavru://move", {{"x", 11}, {"y", 20}}, {1}));
  EXPECT_EQ(scripts[2].source, event_delivery_script("kavru://focus", nullptr, {2}));

  std::vector<std::string> words;
  for (const auto& seen : observed_) {
    if (seen["what"] == "window-event") words.push_back(seen["detail"]["event"]);
  }
  // The observer hears of the resize although no script was run for it, and it too does not hear
  // of the repeated move.
  EXPECT_EQ(words, (std::vector<std::string>{"move", "move", "focus", "resize"}));
}

TEST_F(ShellBridgeTest, EndpointRequestsAreAnsweredOnce) {
  // The answers are collected in a list rather than a single value, so that a second answer to one
  // request would show in its size.
  auto post = [&](std::string path, std::string key) {
    BridgeHttpRequest http;
    http.method = "POST";
    http.path = std::move(path);
    http.headers.add("Content-Type", "application/json");
    http.headers.add(std::string(kInvokeKeyHeader), std::move(key));
    http.headers.add("Origin", "kavru://localhost");
    http.headers.add(std::string(kCallbackHeader), "1");
    http.headers.add(std::string(kErrorHeader), "2");
    http.body = "{\"value\":2}";
    std::vector<SchemeResponse> answers;
    bridge_->receive_endpoint_request(
        "main", std::move(http), [&](SchemeResponse response) { answers.push_back(response); });
    return answers;
  };
  // The command is the path, percent-encoded: %3A is the colon and %7C the bar, which gives
  // plugin:webview|set_webview_zoom.
  auto zoomed = post("/plugin%3Awebview%7Cset_webview_zoom", kKey);
  ASSERT_EQ(zoomed.size(), 1u);
  EXPECT_EQ(zoomed[0].body, "null");
  EXPECT_EQ(*zoomed[0].headers.find("Kavru-Response-Status"), "ok");
  EXPECT_EQ(host_.calls, std::vector<std::string>{"zoom main 2"});

  auto refused = post("/plugin%3Aapp%7Cversion", kKey);
  ASSERT_EQ(refused.size(), 1u);
  // A refusal is a JSON string, quotes included, and the response header is what marks it as an
  // error.
  EXPECT_EQ(refused[0].body, "\"Command plugin:app|version not allowed by ACL\"");
  EXPECT_EQ(*refused[0].headers.find("Kavru-Response-Status"), "error");

  // With a wrong key the responder is not called at all, just as the channel stays silent.
  EXPECT_TRUE(post("/plugin%3Awebview%7Cset_webview_zoom", "wrong").empty());

  host_.close("main");
  auto gone = post("/plugin%3Awebview%7Cset_webview_zoom", kKey);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].status, 500);
  EXPECT_EQ(gone[0].body, "failed to acquire webview reference");
  // Still the one call of the first request: the refused, the wrongly keyed and the late one added
  // none.
  EXPECT_EQ(host_.calls.size(), 1u);

  ASSERT_FALSE(observed_.empty());
  // The first observation is the zoom request, with its body already parsed from text to JSON.
  EXPECT_EQ(observed_[0]["what"], "invocation");
  EXPECT_EQ(observed_[0]["detail"]["via"], "endpoint");
  EXPECT_EQ(observed_[0]["detail"]["body"], (json{{"value", 2}}));
}

TEST_F(ShellBridgeTest, PageScriptsStartWithTheShimAndCarryTheGroupScripts) {
  auto scripts = bridge_->page_scripts("main");
  ASSERT_GE(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], message_channel_shim_script());
  PageScriptOptions options;
  options.transport_script = "/* transport */";
  options.window_label = "main";
  options.webview_label = "main";
  options.zoom_hotkeys_enabled = true;
  // The fixture's configuration sets this, so the scripts match only if the bridge passes the
  // option on.
  options.freeze_prototype = true;
  options.group_scripts = {path_group_script(), event_group_script(), window_group_script(),
                           webview_group_script()};
  std::vector<std::string> expected{message_channel_shim_script()};
  for (const auto& script : build_page_scripts(options)) expected.push_back(script.source);
  // Compares whole texts in order, so moving a group script in the list above fails the test as
  // well.
  EXPECT_EQ(scripts, expected);
}

}  // namespace
}  // namespace kavru
