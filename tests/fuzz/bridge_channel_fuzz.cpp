// The message channel: messages a page posts, read, admitted and answered
// with the script that reaches the page. Several messages share one bridge,
// so that a listener registered by one is reached by the next.
#include <string>
#include <variant>

#include "bridge/channel_message.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/bridge_harness.h"

// Fields: the page's current URL, then up to four messages.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto fields = kavru::fuzz::split_fields(data, size, 5);
  kavru::fuzz::BridgeHarness bridge;
  for (std::size_t i = 1; i < fields.size(); ++i) {
    if (fields[i].empty()) continue;
    auto parsed = kavru::parse_channel_message(fields[i], fields[0]);
    if (!parsed) {
      kavru::fuzz::require(!kavru::console_error_script(parsed.error().message).empty(),
                           "an error script");
      continue;
    }
    auto& request = *parsed;
    // The message object is one of the levels, so its payload has one less.
    const auto* payload = std::get_if<nlohmann::json>(&request.body);
    kavru::fuzz::require(
        !payload || kavru::fuzz::nesting_depth(*payload) < kavru::fuzz::kPromisedJsonDepth,
        "an accepted message nests at most 256 levels deep");
    const std::uint32_t callback = request.callback_id;
    const std::uint32_t error = request.error_id;
    for (const kavru::BridgeReply& reply : bridge.admit(std::move(request))) {
      kavru::fuzz::require(!kavru::channel_reply_script(callback, error, reply).empty(),
                           "a reply script");
    }
  }
  return 0;
}
