/*
 * Turns the JSON text a frame posts for its print into an ordinary invocation of the print
 * command, and returns an error unless all three text fields are present and the origin is written
 * exactly as an origin serialises.
 */
#include "bridge/frame_print.h"

#include <string>

#include "bridge/groups/receipt_group.h"
#include "bridge/page_json.h"
#include "url/origin.h"

namespace kavru {

using nlohmann::json;

Result<BridgeRequest> read_frame_print(std::string_view text) {
  auto parsed = parse_page_json(text);
  if (!parsed) return parsed.error();
  const json& message = *parsed;
  // Null covers a message that is no object, a missing field and a field of another type; the
  // pointers look into `parsed`, which must outlive them.
  auto text_field = [&](const char* name) -> const std::string* {
    if (!message.is_object()) return nullptr;
    auto it = message.find(name);
    return it != message.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  const std::string* origin = text_field("origin");
  const std::string* base = text_field("base");
  const std::string* html = text_field("html");
  if (!origin || !base || !html) {
    return Error{"a frame's print: origin, base and html must be strings"};
  }
  // The origin must be one and only one origin: its own serialisation.
  auto address = url::parse_absolute_url(*origin + "/");
  if (*origin == "null" || !address || url::allowed_origin(*origin + "/") != *origin) {
    return Error{"a frame's print: the frame has no origin a grant can name"};
  }
  BridgeRequest request;
  request.command = std::string(kPrintCommand);
  request.url = std::move(*address);
  request.body = json{{"html", *html}, {"base", *base}};
  return request;
}

}  // namespace kavru
