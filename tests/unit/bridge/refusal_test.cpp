/*
 * Checks the text of each listed refusal cause and the failure reply built from it. Some causes
 * work the subject and detail into their text, others have a fixed text and ignore both.
 */
#include "bridge/refusal.h"

#include <gtest/gtest.h>

namespace kavru {
namespace {

struct RefusalCase {
  Refusal cause;
  const char* subject;
  const char* detail;
  const char* text;
};

// Pages compare these texts; every one is written out here to the byte.
TEST(Refusal, EveryCauseHasItsExactText) {
  const RefusalCase cases[] = {
      {Refusal::not_allowed_by_acl, "plugin:webview|print", "",
       "Command plugin:webview|print not allowed by ACL"},
      {Refusal::command_not_found, "greet", "", "Command greet not found"},
      {Refusal::group_not_found, "dialog", "", "plugin dialog not found"},
      {Refusal::invalid_args, "listen", "handler must be a callback id",
       "invalid args for command listen: handler must be a callback id"},
      {Refusal::window_not_found, "ignored", "ignored", "window not found"},
      {Refusal::data_not_found, "", "", "data not found"},
      {Refusal::missing_channel_id, "", "", "missing channel id header"},
      {Refusal::no_pointer, "", "", "no pointer to drag the window with"},
      {Refusal::internal_error, "", "", "internal error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal_text(c.cause, c.subject, c.detail), c.text);
    const BridgeReply reply = refuse(c.cause, c.subject, c.detail);
    EXPECT_EQ(reply.kind, BridgeReply::Kind::failure);
    // The page receives the text as a JSON string, so it is compared as a JSON value.
    EXPECT_EQ(reply.failure, nlohmann::json(c.text));
  }
}

}  // namespace
}  // namespace kavru
