/*
 * Runs ResendGuard through the two ways one invocation can arrive twice. taken() records an
 * invocation and returns the sink to answer through; joined() returns true when a resend matches a
 * recorded one and will share its outcome, and false when the caller has to treat it as new.
 */
#include "bridge/resend_guard.h"

#include <gtest/gtest.h>

namespace kavru {
namespace {

BridgeRequest invocation(std::string command, std::uint32_t callback, std::uint32_t error) {
  BridgeRequest request;
  request.command = std::move(command);
  request.callback_id = callback;
  request.error_id = error;
  return request;
}

struct Replies {
  std::vector<std::string> texts;
  ReplySink sink(std::string who) {
    // The sink keeps a pointer to this object, so a Replies must outlive its sinks and stay where
    // it is.
    return [this, who](BridgeReply reply) { texts.push_back(who + " " + reply.data); };
  }
};

TEST(ResendGuard, AResendJoinsTheFirstOutcomeWhetherItCameBeforeOrAfter) {
  ResendGuard guard;
  Replies replies;
  ReplySink first =
      guard.taken("main", invocation("plugin:webview|print", 7, 8), replies.sink("endpoint"));
  ReplySink early = replies.sink("channel");
  EXPECT_TRUE(guard.joined("main", invocation("plugin:webview|print", 7, 8), early));
  first(BridgeReply::ok_json("null"));
  ReplySink late = replies.sink("again");
  EXPECT_TRUE(guard.joined("main", invocation("plugin:webview|print", 7, 8), late));
  // The resend that was waiting is answered before the first sender; one that comes after the
  // outcome gets the stored reply at once.
  EXPECT_EQ(replies.texts,
            (std::vector<std::string>{"channel null", "endpoint null", "again null"}));
}

TEST(ResendGuard, OnlyTheSameCommandIdsAndViewOfTheSameDocumentJoin) {
  ResendGuard guard;
  Replies replies;
  (void)guard.taken("main", invocation("plugin:webview|print", 7, 8), replies.sink("endpoint"));
  struct Case {
    const char* label;
    BridgeRequest request;
  } others[] = {
      {"main", invocation("plugin:receipt|open_drawer", 7, 8)},
      {"main", invocation("plugin:webview|print", 7, 9)},
      {"main", invocation("plugin:webview|print", 6, 8)},
      {"other", invocation("plugin:webview|print", 7, 8)},
  };
  for (auto& other : others) {
    ReplySink reply = replies.sink("x");
    EXPECT_FALSE(guard.joined(other.label, other.request, reply)) << other.request.command;
  }
  // A new document may use the same ids again for other calls, so the records of its view are
  // dropped.
  guard.document_started("main");
  ReplySink reply = replies.sink("x");
  EXPECT_FALSE(guard.joined("main", invocation("plugin:webview|print", 7, 8), reply));
  EXPECT_TRUE(replies.texts.empty());
}

TEST(ResendGuard, RemembersABoundedNumber) {
  ResendGuard guard;
  Replies replies;
  // Ids run from 0 to kRemembered + 9, so id 0 has been pushed out and the last is still held,
  // though none was ever answered.
  for (std::uint32_t id = 0; id < ResendGuard::kRemembered + 10; ++id) {
    (void)guard.taken("main", invocation("c", id, id), replies.sink("e"));
  }
  ReplySink oldest = replies.sink("x");
  EXPECT_FALSE(guard.joined("main", invocation("c", 0, 0), oldest));
  ReplySink newest = replies.sink("x");
  auto last = static_cast<std::uint32_t>(ResendGuard::kRemembered + 9);
  EXPECT_TRUE(guard.joined("main", invocation("c", last, last), newest));
}

}  // namespace
}  // namespace kavru
