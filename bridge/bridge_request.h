#pragma once
// One invocation of a native command as the bridge endpoint or the message
// channel delivers it, and its outcome.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "common/http_fields.h"
#include "url/origin.h"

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
  url::ParsedUrl url;  // the requesting page
  BridgeBody body;
  HeaderMap headers;
  std::string invoke_key;
};

struct BridgeReply {
  enum class Kind { json, bytes, failure };
  Kind kind = Kind::json;
  std::string data;        // JSON text or raw bytes
  nlohmann::json failure;  // for Kind::failure
  static BridgeReply ok_json(std::string json_text) {
    return {Kind::json, std::move(json_text), {}};
  }
  static BridgeReply ok_bytes(std::string bytes) { return {Kind::bytes, std::move(bytes), {}}; }
  static BridgeReply fail(nlohmann::json value) { return {Kind::failure, {}, std::move(value)}; }
};

}  // namespace kavru
