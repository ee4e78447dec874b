#pragma once
// The bridge endpoint: an HTTP request from page script becomes an
// invocation, and its outcome an HTTP response.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bridge_request.h"
#include "common/http_fields.h"
#include "common/result.h"
#include "common/scheme_response.h"

namespace kavru {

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
Result<BridgeRequest> parse_bridge_request(const BridgeHttpRequest& request);

SchemeResponse response_for_parse_failure(std::string_view message);
SchemeResponse response_for_reply(const BridgeReply& reply);

// The bridge endpoint reads at most this many body bytes; a longer body is
// refused with this message.
inline constexpr std::size_t kBridgeBodyLimit = std::size_t{16} << 20;
std::string body_too_large_message();

}  // namespace kavru
