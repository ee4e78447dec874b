/*
 * Turns what a page sends into a BridgeRequest and a BridgeReply into what the page gets back,
 * over two routes. On the HTTP route, answer_without_admission settles the method first,
 * parse_bridge_request reads headers and body, and response_for_reply or
 * response_for_parse_failure builds the answer. On the channel route, parse_channel_message reads
 * one JSON text, and the answer is a script to run in the page. Both parsers return either a full
 * request or an error text, and both only carry the invoke key along without comparing it.
 */
#include "shell/bridge_request.h"

#include "common/text_decoding.h"
#include "page_scripts/bridge_names.h"

namespace kavru {

namespace {

using nlohmann::json;

constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kJson = "application/json";

// Page script can read an answer from another origin only with the first header, and can see the
// status header only because the second one exposes it. An empty `content_type` leaves that header
// out.
SchemeResponse response(int status, std::string_view content_type, std::string body) {
  SchemeResponse out;
  out.status = status;
  out.body = std::move(body);
  out.add_header("Access-Control-Allow-Origin", "*");
  out.add_header("Access-Control-Expose-Headers", std::string(kResponseStatusHeader));
  if (!content_type.empty()) out.add_header("Content-Type", std::string(content_type));
  return out;
}

std::string word_message(std::string_view rest) {
  return std::string(kHeaderMessageWord) + " " + std::string(rest);
}

// Steps 6 and 7: one of the two callback ids.
std::variant<std::uint32_t, std::string> callback_id(const HeaderMap& headers,
                                                     std::string_view header,
                                                     std::string_view which) {
  const std::string* value = headers.find(header);
  if (!value) return "missing " + std::string(header) + " header";
  if (!is_visible_ascii(*value)) {
    return word_message(std::string(which) + " header value must be a string");
  }
  // Out of range counts as not numeric: "4294967295" is accepted, "4294967296" gets the same
  // message as "abc".
  auto id = parse_u32_decimal(*value);
  if (!id) return word_message(std::string(which) + " header value must be a numeric string");
  return *id;
}

// Page script reads these texts, so they must be valid UTF-8 whatever bytes
// went into them (a parse error quotes the offending bytes).
std::string json_text(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Whether some array or object in `text` opens more than `limit` levels deep.
// Counted without recursion and before parsing, so that no deeper value ever
// exists to be copied, dumped or destroyed recursively.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
  // Only brackets outside strings count, so "[[" inside a quoted text adds nothing. With a limit
  // of 1, "[1]" passes and "[[1]]" stops at its second bracket. Whether brackets match is left to
  // the parser; a stray closing one must merely not take the unsigned depth below zero.
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character, which may be a quote
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

std::variant<json, std::string> parse_page_json(std::string_view text) {
  if (nests_deeper_than(text, kJsonNestingLimit)) {
    return "JSON nested more than " + std::to_string(kJsonNestingLimit) + " levels deep";
  }
  // The parser reports bad text by throwing; here that becomes the error alternative, so callers
  // handle both kinds of refusal alike.
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    return std::string(e.what());
  }
}

// The slash goes before decoding, and only one of them: "/a%2Fb" gives "a/b", while an encoded
// leading slash stays part of the command.
std::string path_command(std::string_view path) {
  if (!path.empty() && path[0] == '/') path.remove_prefix(1);
  return percent_decode_lossy(path);
}

}  // namespace

// An empty result means the request is a POST and has to go on to parse_bridge_request. The
// comparison is case-sensitive, so "post" gets the 405 answer.
std::optional<SchemeResponse> answer_without_admission(std::string_view method) {
  if (method == "POST") return std::nullopt;
  if (method == "OPTIONS") {
    auto out = response(200, "", "");
    // A browser asks with OPTIONS before it sends a cross-origin request with custom headers;
    // without this header it would hold back the POST.
    out.add_header("Access-Control-Allow-Headers", "*");
    return out;
  }
  return response(405, "text/plain", "only POST and OPTIONS are allowed");
}

// The checks run in a fixed order and the first failure decides the message. An unsupported
// content type is therefore reported only once the invoke key, the origin and both callback ids
// have been read.
std::variant<BridgeRequest, std::string> parse_bridge_request(const BridgeHttpRequest& http) {
  if (!http.webview_present) return std::string("failed to acquire webview reference");
  BridgeRequest request;
  request.command = path_command(http.path);

  // A Content-Type that is absent or holds other than visible ASCII counts as raw bytes, whereas a
  // readable one that does not parse is an error. Parameters are dropped: "Application/JSON;
  // charset=utf-8" is handled as "application/json".
  std::string content_type(kOctetStream);
  if (const std::string* value = http.headers.find("Content-Type");
      value && is_visible_ascii(*value)) {
    auto media = parse_media_type(*value);
    if (!media) return std::string("unknown content type");
    content_type = media->essence;
  }

  const std::string* key = http.headers.find(kInvokeKeyHeader);
  if (!key) return "missing " + std::string(kInvokeKeyHeader) + " header";
  if (!is_visible_ascii(*key)) return word_message("invoke key header value must be a string");
  request.invoke_key = *key;

  const std::string* origin = http.headers.find("Origin");
  if (!origin) return std::string("missing Origin header");
  if (!is_visible_ascii(*origin)) return std::string("Origin header value must be a string");
  // On this route the requesting page is known by its Origin header, so `url` holds what that
  // header says and not the page's full address.
  auto url = parse_absolute_url(*origin);
  if (!url) return std::string("Origin header is not a valid URL");
  request.url = std::move(*url);

  auto callback = callback_id(http.headers, kCallbackHeader, "callback");
  if (auto* error = std::get_if<std::string>(&callback)) return *error;
  request.callback_id = std::get<std::uint32_t>(callback);
  auto error_id = callback_id(http.headers, kErrorHeader, "error");
  if (auto* error = std::get_if<std::string>(&error_id)) return *error;
  request.error_id = std::get<std::uint32_t>(error_id);

  if (content_type == kOctetStream) {
    request.body = RawBytes{http.body};
  } else if (content_type == kJson) {
    // The parser would reject empty text, so a JSON request without a body stands for an empty
    // object.
    if (http.body.empty()) {
      request.body = json::object();
    } else {
      auto body = parse_page_json(http.body);
      if (auto* error = std::get_if<std::string>(&body)) return std::move(*error);
      request.body = std::move(std::get<json>(body));
    }
  } else {
    return "content type " + content_type + " is not implemented";
  }
  request.headers = http.headers;
  return request;
}

// The shift turns bytes back into MiB, 16 << 20 into 16; a limit that is no whole number of MiB
// would be shown rounded down.
std::string body_too_large_message() {
  return "request body larger than " + std::to_string(kBridgeBodyLimit >> 20) + " MiB";
}

// The message may quote bytes the page sent, so invalid UTF-8 is replaced before it becomes the
// body.
SchemeResponse response_for_parse_failure(std::string_view message) {
  return response(500, "text/plain", utf8_lossy(message));
}

// A failed command still answers with status 200. The page has to tell success from failure by the
// status header, which says "ok" or "error"; a 500 is kept for requests that could not be parsed.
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
  out.add_header(std::string(kResponseStatusHeader),
                  reply.kind == BridgeReply::Kind::failure ? "error" : "ok");
  return out;
}

std::variant<BridgeRequest, std::string> parse_channel_message(std::string_view text,
                                                               std::string_view current_url) {
  auto parsed = parse_page_json(text);
  if (auto* error = std::get_if<std::string>(&parsed)) return std::move(*error);
  json& message = std::get<json>(parsed);
  if (!message.is_object()) return std::string("invalid message: expected an object");
  // Returns a pointer into `message`, or null when the member is absent, so `message` has to
  // outlive the result.
  auto field = [&](std::string_view name) -> json* {
    auto it = message.find(name);
    return it == message.end() ? nullptr : &*it;
  };
  auto id_field = [&](std::string_view name) -> std::optional<std::uint32_t> {
    const json* value = field(name);
    // The parser stores an integer without a sign as unsigned, so 7 passes while -1, 7.0 and "7"
    // do not. Reading 64 bits first lets 4294967296 be refused instead of wrapping to 0.
    if (!value || !value->is_number_unsigned()) return std::nullopt;
    auto number = value->get<std::uint64_t>();
    if (number > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(number);
  };

  BridgeRequest request;
  const json* cmd = field("cmd");
  if (!cmd || !cmd->is_string()) return std::string("invalid message: `cmd` must be a string");
  request.command = cmd->get<std::string>();
  auto callback = id_field("callback");
  if (!callback) return std::string("invalid message: `callback` must be a 32-bit unsigned number");
  auto error = id_field("error");
  if (!error) return std::string("invalid message: `error` must be a 32-bit unsigned number");
  request.callback_id = *callback;
  request.error_id = *error;
  json* payload = field("payload");
  // A missing payload becomes null, not the empty object an empty HTTP body gives. Moving out the
  // payload leaves the other members intact for the reads below.
  request.body = payload ? std::move(*payload) : json(nullptr);
  // Absent and null mean the same for `options` and its `headers`; any other non-object is an
  // error.
  if (const json* options = field("options"); options && !options->is_null()) {
    if (!options->is_object()) return std::string("invalid message: `options` must be an object");
    if (auto headers = options->find("headers"); headers != options->end() && !headers->is_null()) {
      if (!headers->is_object()) return std::string("invalid message: `headers` must be an object");
      for (const auto& [name, value] : headers->items()) {
        if (!value.is_string()) return std::string("invalid message: header values must be strings");
        request.headers.add(name, value.get<std::string>());
      }
    }
  }
  const json* key = field(kInvokeKeyField);
  if (!key || !key->is_string()) {
    return "invalid message: `" + std::string(kInvokeKeyField) + "` must be a string";
  }
  request.invoke_key = key->get<std::string>();
  // The message does not name its page; the address comes from the caller.
  auto url = parse_absolute_url(current_url);
  if (!url) return std::string("invalid message: the page URL is not a valid URL");
  request.url = std::move(*url);
  return request;
}

// JSON quoting makes the text a script string literal, so quotes and line breaks in it cannot end
// the string early.
std::string console_error_script(std::string_view error) {
  return "console.error(" + json_text(utf8_lossy(error)) + ")";
}

std::string channel_reply_script(std::uint32_t callback_id, std::uint32_t error_id,
                                 const BridgeReply& reply) {
  std::string value;
  switch (reply.kind) {
    case BridgeReply::Kind::json:
      value = reply.data;
      break;
    case BridgeReply::Kind::bytes:
      // Bytes travel as an array of numbers: the two bytes 0x01 0xff become [1,255].
      value = json_text(json(std::vector<std::uint8_t>(reply.data.begin(), reply.data.end())));
      break;
    case BridgeReply::Kind::failure:
      value = json_text(reply.failure);
      break;
  }
  // The text is quoted a second time, so {"a":1} becomes JSON.parse("{\"a\":1}"). Length is
  // measured on the script text, not on the reply: 5120 one-digit bytes take 10241 characters as
  // an array and cross the limit. Long strings stay literals.
  if (value.size() > kLiteralReplyLimit && (value[0] == '{' || value[0] == '[')) {
    value = "JSON.parse(" + json_text(json(value)) + ")";
  }
  // Just one of the two callbacks is run, and the id alone tells the page which outcome it was.
  std::uint32_t id = reply.kind == BridgeReply::Kind::failure ? error_id : callback_id;
  return "window." + std::string(kInternalsObject) + ".runCallback(" + std::to_string(id) + ", " +
         value + ")";
}

}  // namespace kavru
