// A frame's print message as any frame could make its relay post it: what
// is read is the print command from one origin a grant can name, with the
// frame's copy and base as they came, and never an invoke key of its own.
#include <string>

#include "bridge/frame_print.h"
#include "bridge/groups/receipt_group.h"
#include "tests/fuzz/fuzz_input.h"
#include "url/origin.h"
#include "url/url.h"

using kavru::fuzz::require;

// Bytes: the message text, whole.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto read = kavru::read_frame_print(text);
  if (!read) {
    require(!read.error().message.empty(), "a refusal says why");
    return 0;
  }
  const kavru::BridgeRequest& request = *read;
  require(request.command == kavru::kPrintCommand, "a frame asks for the print command only");
  require(request.invoke_key.empty(), "the message brings no invoke key");
  const std::string origin = kavru::url::allowed_origin(kavru::url::serialize(request.url.address));
  require(origin != "null", "an opaque origin is never read as one");
  require(kavru::url::serialize(request.url.address) == origin + "/",
          "the request is from the origin itself, no path of the frame's");
  const auto* body = std::get_if<nlohmann::json>(&request.body);
  require(body && body->is_object() && body->size() == 2 && (*body)["html"].is_string() &&
              (*body)["base"].is_string(),
          "the body is the copy and its base, nothing else");
  return 0;
}
