/*
 * Calls the event group's commands directly, without a bridge, and records each script it wants
 * run together with the web view label it is meant for. Listening registers a page handler under a
 * listener id, emitting runs a delivery script that names the ids of the matching listeners, and
 * unlistening takes that id back. The registry is shared with the fixture, so a test can also
 * deliver an event from the native side.
 */
#include "bridge/groups/event_group.h"

#include <gtest/gtest.h>

namespace kavru {
namespace {

using nlohmann::json;

struct Ran {
  std::string label;
  std::string script;
};

class EventGroupTest : public ::testing::Test {
 protected:
  // The group is built from listeners_, so that member has to stay declared before group_;
  // otherwise an unset pointer would be passed.
  EventGroupTest()
      : group_(make_event_group(listeners_, [this](std::string_view label, std::string script) {
          ran_.push_back({std::string(label), std::move(script)});
        })) {}

  BridgeReply call(std::string command, json args) {
    Invocation invocation;
    invocation.command_name = std::move(command);
    invocation.request.body = std::move(args);
    invocation.webview_label = "main";
    invocation.window_label = "main";
    // If the sink is never called, this failure is what the test sees. The sink writes to a local,
    // so it only serves commands that reply before handle returns.
    BridgeReply reply = BridgeReply::fail("no reply");
    ReplySink sink = [&](BridgeReply r) { reply = std::move(r); };
    EXPECT_EQ(group_->handle(invocation, sink), CommandGroup::Handled::yes);
    return reply;
  }

  std::shared_ptr<EventListeners> listeners_ = std::make_shared<EventListeners>();
  std::vector<Ran> ran_;
  std::unique_ptr<CommandGroup> group_;
};

TEST_F(EventGroupTest, ListenEmitUnlisten) {
  auto id =
      call("listen", {{"event", "sale:done"}, {"target", {{"kind", "Any"}}}, {"handler", 42}});
  ASSERT_EQ(id.kind, BridgeReply::Kind::json);
  ASSERT_EQ(ran_.size(), 1u);
  EXPECT_NE(ran_[0].script.find("JSON.parse('42')"), std::string::npos);

  EXPECT_EQ(call("emit", {{"event", "sale:done"}, {"payload", {{"total", 5}}}}).data, "null");
  ASSERT_EQ(ran_.size(), 2u);
  EXPECT_EQ(ran_[1].label, "main");
  // The delivery names the listener id from the reply, not handler 42: with id 1 the text is
  // JSON.parse('[1]').
  EXPECT_NE(ran_[1].script.find("JSON.parse('[" + id.data + "]')"), std::string::npos);
  EXPECT_NE(ran_[1].script.find("{\"total\":5}"), std::string::npos);

  call("emit", {{"event", "other"}});
  EXPECT_EQ(ran_.size(), 2u);  // nobody listens

  call("unlisten", {{"event", "sale:done"}, {"eventId", std::stoul(id.data)}});
  ASSERT_EQ(ran_.size(), 3u);
  EXPECT_NE(ran_[2].script.find("unregisterListener"), std::string::npos);
  call("emit", {{"event", "sale:done"}});
  EXPECT_EQ(ran_.size(), 3u);
}

TEST_F(EventGroupTest, EmitToReachesMatchingTargetsOnly) {
  call("listen",
       {{"event", "e"}, {"target", {{"kind", "Window"}, {"label", "main"}}}, {"handler", 1}});
  call("listen",
       {{"event", "e"}, {"target", {{"kind", "Window"}, {"label", "other"}}}, {"handler", 2}});
  // Drops the two registration scripts, so that the count below is of deliveries alone.
  ran_.clear();
  call("emit_to", {{"event", "e"}, {"target", {{"kind", "Window"}, {"label", "main"}}}});
  ASSERT_EQ(ran_.size(), 1u);
  EXPECT_NE(ran_[0].script.find("JSON.parse('[1]')"), std::string::npos);
  ran_.clear();
  // Without a target both listeners match, and as both belong to "main" they share one script with
  // the ids [1,2].
  deliver_event(
      *listeners_,
      [this](std::string_view l, std::string s) {
        ran_.push_back({std::string(l), s});
      },
      "e", nullptr, nullptr);
  ASSERT_EQ(ran_.size(), 1u);
  EXPECT_NE(ran_[0].script.find("JSON.parse('[1,2]')"), std::string::npos);
}

TEST_F(EventGroupTest, BadArgumentsAndOtherCommands) {
  EXPECT_EQ(call("listen", {{"event", "bad name"}, {"handler", 1}}).kind,
            BridgeReply::Kind::failure);
  EXPECT_EQ(call("listen", {{"event", "ok"}}).kind, BridgeReply::Kind::failure);
  // Built by hand because call() expects the command to be handled. An unknown command must leave
  // the sink alone, so that the caller can still answer.
  Invocation invocation;
  invocation.command_name = "nope";
  ReplySink sink = [](BridgeReply) { FAIL() << "no reply expected"; };
  EXPECT_EQ(group_->handle(invocation, sink), CommandGroup::Handled::not_a_command);
}

}  // namespace
}  // namespace kavru
