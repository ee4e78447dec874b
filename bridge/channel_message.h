#pragma once
// The message channel: a message from page script becomes an invocation, and
// its outcome a script that hands the reply to the page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/bridge_request.h"
#include "common/result.h"

namespace kavru {

// A message-channel message as read: the invocation, and the options it
// carried beside the payload (null when it had none).
struct ChannelMessage {
  BridgeRequest request;
  nlohmann::json options;
};

// Reads a message-channel message; the error is the reader's message.
Result<ChannelMessage> read_channel_message(std::string_view text, std::string_view current_url);

// The invocation of read_channel_message(), for callers that need nothing else.
Result<BridgeRequest> parse_channel_message(std::string_view text, std::string_view current_url);

// The page script that reports an unreadable channel message.
std::string console_error_script(std::string_view error);

// The page script that delivers `reply` to the page's callback registry.
std::string channel_reply_script(std::uint32_t callback_id, std::uint32_t error_id,
                                 const BridgeReply& reply);

// Above this many bytes, an object or array reply goes through JSON.parse.
inline constexpr std::size_t kLiteralReplyLimit = 10240;

}  // namespace kavru
