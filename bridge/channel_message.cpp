/*
 * Reads a JSON message from page script into a BridgeRequest and builds the scripts that answer
 * it. read_channel_message checks one field after another and returns the first error;
 * parse_channel_message drops the options and keeps the request. Replies travel as script source,
 * so values are written into it as JSON.
 */
#include "bridge/channel_message.h"

#include "bridge/page_json.h"
#include "common/text_decoding.h"
#include "page_scripts/bridge_names.h"

namespace kavru {

using nlohmann::json;

Result<ChannelMessage> read_channel_message(std::string_view text, std::string_view current_url) {
  auto parsed = parse_page_json(text);
  if (!parsed) return parsed.error();
  json& message = *parsed;
  if (!message.is_object()) return Error{"invalid message: expected an object"};
  // Returns a pointer into `parsed`, or null for a missing field, so that payload and options can
  // later be moved out instead of copied.
  auto field = [&](std::string_view name) -> json* {
    auto it = message.find(name);
    return it == message.end() ? nullptr : &*it;
  };
  // Accepts only non-negative integers up to 4294967295; -1 and the string "7" both give nullopt.
  auto id_field = [&](std::string_view name) -> std::optional<std::uint32_t> {
    const json* value = field(name);
    if (!value || !value->is_number_unsigned()) return std::nullopt;
    auto number = value->get<std::uint64_t>();
    if (number > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(number);
  };

  BridgeRequest request;
  const json* cmd = field("cmd");
  if (!cmd || !cmd->is_string()) return Error{"invalid message: `cmd` must be a string"};
  request.command = cmd->get<std::string>();
  auto callback = id_field("callback");
  if (!callback) return Error{"invalid message: `callback` must be a 32-bit unsigned number"};
  auto error = id_field("error");
  if (!error) return Error{"invalid message: `error` must be a 32-bit unsigned number"};
  request.callback_id = *callback;
  request.error_id = *error;
  json* payload = field("payload");
  // A missing payload becomes JSON null, not the empty object that the HTTP endpoint makes of an
  // empty JSON body.
  request.body = payload ? std::move(*payload) : json(nullptr);
  json* options = field("options");
  if (options && !options->is_null()) {
    if (!options->is_object()) return Error{"invalid message: `options` must be an object"};
    if (auto headers = options->find("headers"); headers != options->end() && !headers->is_null()) {
      if (!headers->is_object()) return Error{"invalid message: `headers` must be an object"};
      for (const auto& [name, value] : headers->items()) {
        if (!value.is_string()) return Error{"invalid message: header values must be strings"};
        // The value is copied, not moved, because the options object is returned whole at the end,
        // headers included.
        request.headers.add(name, value.get<std::string>());
      }
    }
  }
  const json* key = field(kInvokeKeyField);
  if (!key || !key->is_string()) {
    return Error{"invalid message: `" + std::string(kInvokeKeyField) + "` must be a string"};
  }
  request.invoke_key = key->get<std::string>();
  // The page address comes from the caller; nothing in the message can set it.
  auto url = url::parse_absolute_url(current_url);
  if (!url) return Error{"invalid message: the page URL is not a valid URL"};
  request.url = std::move(*url);
  // Moving from `options` is the last use of `parsed`. Absent options and null options both come
  // out as null.
  return ChannelMessage{std::move(request), options ? std::move(*options) : json(nullptr)};
}

Result<BridgeRequest> parse_channel_message(std::string_view text, std::string_view current_url) {
  auto read = read_channel_message(text, current_url);
  if (!read) return read.error();
  return std::move(read->request);
}

std::string console_error_script(std::string_view error) {
  // Encoding the text as a JSON string keeps quotes and line breaks in it from ending the script's
  // string literal.
  return "console.error(" + json_text(utf8_lossy(error)) + ")";
}

std::string channel_reply_script(std::uint32_t callback_id, std::uint32_t error_id,
                                 const BridgeReply& reply) {
  std::string value;
  switch (reply.kind) {
    case BridgeReply::Kind::json:
      // The data goes into the script as it stands, so a Kind::json reply has to hold complete
      // JSON text.
      value = reply.data;
      break;
    case BridgeReply::Kind::bytes:
      // Bytes become an array of numbers. Going through uint8_t makes byte 0xFF 255 where a signed
      // char would give -1.
      value = json_text(json(std::vector<std::uint8_t>(reply.data.begin(), reply.data.end())));
      break;
    case BridgeReply::Kind::failure:
      value = json_text(reply.failure);
      break;
  }
  // Script engines parse a long JSON string faster than an equally long literal. The text is
  // encoded a second time to become that string: {"a":1} would turn into JSON.parse("{\"a\":1}").
  // Exactly 10240 bytes still goes as a literal, and the size test first makes value[0] valid.
  if (value.size() > kLiteralReplyLimit && (value[0] == '{' || value[0] == '[')) {
    value = "JSON.parse(" + json_text(json(value)) + ")";
  }
  // With callback 7 and error 8, a failure calls runCallback(8, ...) and any other reply
  // runCallback(7, ...).
  std::uint32_t id = reply.kind == BridgeReply::Kind::failure ? error_id : callback_id;
  return "window." + std::string(kInternalsObject) + ".runCallback(" + std::to_string(id) + ", " +
         value + ")";
}

}  // namespace kavru
