#pragma once
// Why the bridge refused an invocation, and the one table its texts come
// from. Pages see these texts as the rejection value of their promise and
// may compare them, so each is fixed to the byte.
#include <string>
#include <string_view>

#include "bridge/bridge_request.h"

namespace kavru {

enum class Refusal {
  not_allowed_by_acl,  // "Command <command> not allowed by ACL"
  command_not_found,   // "Command <command> not found"
  group_not_found,     // "plugin <group> not found"
  invalid_args,        // "invalid args for command <command>: <detail>"
  window_not_found,    // "window not found"
  data_not_found,      // "data not found"
  missing_channel_id,  // "missing channel id header"
  no_pointer,          // "no pointer to drag the window with"
  internal_error,      // "internal error"
};

// The text of `cause`; `subject` is the command or group it names, `detail`
// what an invalid argument lacked (both ignored where the text has none).
std::string refusal_text(Refusal cause, std::string_view subject = {},
                         std::string_view detail = {});

// A failure reply carrying refusal_text() as its JSON string.
BridgeReply refuse(Refusal cause, std::string_view subject = {}, std::string_view detail = {});

}  // namespace kavru
