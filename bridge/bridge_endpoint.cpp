/*
 * Turns a POST from page script into a BridgeRequest, and a parse error or a BridgeReply into an
 * HTTP response. answer_without_admission settles other methods first. parse_bridge_request then
 * checks the parts one by one and returns at the first failure, so the order of the checks decides
 * which message a request with several faults gets. No state is kept between calls.
 */
#include "bridge/bridge_endpoint.h"

#include "bridge/bridge_text.h"
#include "bridge/page_json.h"
#include "common/text_decoding.h"
#include "page_scripts/bridge_names.h"

namespace kavru {

namespace {

using nlohmann::json;

constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kJson = "application/json";

// Adds the CORS headers to every response of the endpoint: without the expose header, script on
// another origin could not read kResponseStatusHeader. An empty content_type leaves Content-Type
// out, as the OPTIONS answer does.
SchemeResponse response(int status, std::string_view content_type, std::string body) {
  SchemeResponse out;
  out.status = status;
  out.body = std::move(body);
  out.headers.add("Access-Control-Allow-Origin", "*");
  out.headers.add("Access-Control-Expose-Headers", std::string(kResponseStatusHeader));
  if (!content_type.empty()) out.headers.add("Content-Type", std::string(content_type));
  return out;
}

std::string word_message(std::string_view rest) {
  return std::string(kHeaderMessageWord) + " " + std::string(rest);
}

// One of the two callback ids, from its header.
Result<std::uint32_t> callback_id(const HeaderMap& headers, std::string_view header,
                                  std::string_view which) {
  const std::string* value = headers.find(header);
  if (!value) return Error{"missing " + std::string(header) + " header"};
  if (!is_visible_ascii(*value)) {
    return Error{word_message(std::string(which) + " header value must be a string")};
  }
  // "+7" reads as 7; "-1", "7x" and "4294967296" end in the numeric-string message.
  auto id = parse_u32_decimal(*value);
  if (!id)
    return Error{word_message(std::string(which) + " header value must be a numeric string")};
  return *id;
}

std::string path_command(std::string_view path) {
  // Only one leading slash goes, and before decoding, so an encoded slash survives: "/%2Fx"
  // becomes "/x".
  if (!path.empty() && path[0] == '/') path.remove_prefix(1);
  return percent_decode_lossy(path);
}

}  // namespace

// nullopt tells the caller to go on and parse the request. The comparison is exact, so "post" gets
// the 405.
std::optional<SchemeResponse> answer_without_admission(std::string_view method) {
  if (method == "POST") return std::nullopt;
  if (method == "OPTIONS") {
    auto out = response(200, "", "");
    out.headers.add("Access-Control-Allow-Headers", "*");
    return out;
  }
  return response(405, "text/plain", "only POST and OPTIONS are allowed");
}

Result<BridgeRequest> parse_bridge_request(const BridgeHttpRequest& http) {
  if (!http.webview_present) return Error{"failed to acquire webview reference"};
  BridgeRequest request;
  request.command = path_command(http.path);

  // A Content-Type that is absent or not visible ASCII leaves this default, and the body is taken
  // as raw bytes. A readable value that does not parse is an error instead.
  std::string content_type(kOctetStream);
  if (const std::string* value = http.headers.find("Content-Type");
      value && is_visible_ascii(*value)) {
    auto media = parse_media_type(*value);
    if (!media) return Error{"unknown content type"};
    // The essence is lower-case and has no parameters, so "Application/JSON; charset=utf-8" still
    // equals kJson below.
    content_type = media->essence;
  }

  const std::string* key = http.headers.find(kInvokeKeyHeader);
  if (!key) return Error{"missing " + std::string(kInvokeKeyHeader) + " header"};
  if (!is_visible_ascii(*key))
    return Error{word_message("invoke key header value must be a string")};
  request.invoke_key = *key;

  const std::string* origin = http.headers.find("Origin");
  if (!origin) return Error{"missing Origin header"};
  if (!is_visible_ascii(*origin)) return Error{"Origin header value must be a string"};
  // An Origin header holds scheme, host and port but no path, so request.url is less than the
  // page's full address. The "null" that browsers send for an opaque origin has no scheme and
  // fails here.
  auto url = url::parse_absolute_url(*origin);
  if (!url) return Error{"Origin header is not a valid URL"};
  request.url = std::move(*url);

  auto callback = callback_id(http.headers, kCallbackHeader, "callback");
  if (!callback) return callback.error();
  request.callback_id = *callback;
  auto error_id = callback_id(http.headers, kErrorHeader, "error");
  if (!error_id) return error_id.error();
  request.error_id = *error_id;

  if (content_type == kOctetStream) {
    request.body = RawBytes{http.body};
  } else if (content_type == kJson) {
    if (http.body.empty()) {
      // No body at all counts as an empty argument object rather than as a JSON syntax error.
      request.body = json::object();
    } else {
      auto body = parse_page_json(http.body);
      if (!body) return body.error();
      request.body = std::move(*body);
    }
  } else {
    return Error{"content type " + content_type + " is not implemented"};
  }
  request.headers = http.headers;
  return request;
}

std::string body_too_large_message() {
  // Shifting right by 20 turns bytes into MiB: 16777216 becomes 16.
  return "request body larger than " + std::to_string(kBridgeBodyLimit >> 20) + " MiB";
}

SchemeResponse response_for_parse_failure(std::string_view message) {
  return response(500, "text/plain", utf8_lossy(message));
}

SchemeResponse response_for_reply(const BridgeReply& reply) {
  SchemeResponse out;
  switch (reply.kind) {
    case BridgeReply::Kind::json:
      out = response(200, kJson, reply.data);
      break;
    case BridgeReply::Kind::bytes:
      out = response(200, kOctetStream, reply.data);
      break;
    case BridgeReply::Kind::failure:
      out = response(200, kJson, json_text(reply.failure));
      break;
  }
  // A failed command is also sent with status 200 and as JSON, so this header is what tells an
  // error value from a result.
  out.headers.add(std::string(kResponseStatusHeader),
                  reply.kind == BridgeReply::Kind::failure ? "error" : "ok");
  return out;
}

}  // namespace kavru
