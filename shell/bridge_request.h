#pragma once
// One invocation of a native command as the bridge endpoint or the message
// channel delivers it, its outcome, and the answers sent back on each.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "common/scheme_response.h"
#include "shell/bridge_text.h"

namespace kavru {

struct RawBytes {
  std::string bytes;
  bool operator==(const RawBytes&) const = default;
};
using BridgeBody = std::variant<nlohmann::json, RawBytes>;

struct BridgeRequest {
  std::string command;
  std::uint32_t callback_id = 0;
  std::uint32_t error_id = 0;
  ParsedUrl url;  // the requesting page
  BridgeBody body;
  HeaderMap headers;
  std::string invoke_key;
};

struct BridgeReply {
  enum class Kind { json, bytes, failure };
  Kind kind = Kind::json;
  std::string data;        // JSON text or raw bytes
  nlohmann::json failure;  // for Kind::failure
  static BridgeReply ok_json(std::string json_text) { return {Kind::json, std::move(json_text), {}}; }
  static BridgeReply ok_bytes(std::string bytes) { return {Kind::bytes, std::move(bytes), {}}; }
  static BridgeReply fail(nlohmann::json value) { return {Kind::failure, {}, std::move(value)}; }
};

// What the endpoint's handler copies out of the web view's request.
struct BridgeHttpRequest {
  std::string method;
  std::string path;  // still percent-encoded, without the query
  HeaderMap headers;
  std::string body;
  bool webview_present = true;  // whether the handler's web view still exists
};

// OPTIONS and any method other than POST are answered without admission.
std::optional<SchemeResponse> answer_without_admission(std::string_view method);

// Parses a POST; the error is the message of the first failing step.
std::variant<BridgeRequest, std::string> parse_bridge_request(const BridgeHttpRequest& request);

SchemeResponse response_for_parse_failure(std::string_view message);
SchemeResponse response_for_reply(const BridgeReply& reply);

// Reads a message-channel message; the error is the reader's message.
std::variant<BridgeRequest, std::string> parse_channel_message(std::string_view text,
                                                               std::string_view current_url);

// The page script that reports an unreadable channel message.
std::string console_error_script(std::string_view error);

// The page script that delivers `reply` to the page's callback registry.
std::string channel_reply_script(std::uint32_t callback_id, std::uint32_t error_id,
                                 const BridgeReply& reply);

// JSON that pages send may nest arrays and objects this many levels deep;
// deeper text fails to parse before any value is built.
inline constexpr std::size_t kJsonNestingLimit = 256;

// The bridge endpoint reads at most this many body bytes; a longer body is
// refused with this message.
inline constexpr std::size_t kBridgeBodyLimit = std::size_t{16} << 20;
std::string body_too_large_message();

// Above this many bytes, an object or array reply goes through JSON.parse.
inline constexpr std::size_t kLiteralReplyLimit = 10240;

}  // namespace kavru
