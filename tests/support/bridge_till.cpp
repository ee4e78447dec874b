/*
 * Builds a bridge over in-memory hosts and turns each page call into a string that a test can
 * compare. The constructor gathers the grants, creates the bridge and leaves it in a public
 * member. A call then goes in as JSON text through send, and its answer comes out of the scripts
 * the host collected. The expected strings use the same callback ids that send writes, so both
 * sides match exactly.
 */
#include "tests/support/bridge_till.h"

#include <gtest/gtest.h>

#include <utility>

#include "bridge/channel_message.h"
#include "bridge/groups/device_groups.h"
#include "bridge/groups/diagnostics_group.h"
#include "bridge/groups/receipt_group.h"
#include "bridge/groups/till_group.h"
#include "page_scripts/bridge_names.h"

namespace kavru::test_support {

std::string till_reply(const BridgeReply& reply) {
  return channel_reply_script(kTillCallback, kTillError, reply);
}

std::string till_refused(const std::string& text) { return till_reply(BridgeReply::fail(text)); }

std::string till_answered(const nlohmann::json& value) {
  return till_reply(BridgeReply::ok_json(value.dump()));
}

BridgeTill::BridgeTill(const AppConfig& config) {
  BridgeSettings settings;
  settings.capabilities = build_capability_table();
  // ADD_FAILURE marks the test failed but carries on, so one run reports every grant step that
  // fails.
  if (auto granted = add_receipt_grants(settings.capabilities, config); !granted) {
    ADD_FAILURE() << granted.error().message;
  }
  if (auto granted = add_device_grants(settings.capabilities, config); !granted) {
    ADD_FAILURE() << granted.error().message;
  }
  if (auto granted = add_till_grants(settings.capabilities, config); !granted) {
    ADD_FAILURE() << granted.error().message;
  }
  if (auto granted = add_diagnostics_grants(settings.capabilities, config); !granted) {
    ADD_FAILURE() << granted.error().message;
  }
  // The pointer is shared, so errors a test records after construction still reach the bridge.
  settings.recent_errors = errors;
  settings.config = std::make_shared<const AppConfig>(config);
  settings.invoke_key = kTillKey;
  host.open("main");
  host.open("other");
  auto created = ShellBridge::create(std::move(settings), host, host, &devices);
  if (!created) {
    ADD_FAILURE() << created.error().message;
    // The bridge stays null here, and send requires it to be set.
    return;
  }
  bridge = std::move(*created);
}

std::string BridgeTill::send(std::string command, nlohmann::json payload, const char* page,
                             const char* label) {
  nlohmann::json message = {{"cmd", std::move(command)},
                            {"callback", kTillCallback},
                            {"error", kTillError},
                            {"payload", std::move(payload)},
                            {std::string(kInvokeKeyField), kTillKey}};
  bridge->receive_channel_message(label, message.dump(), page);
  return replied();
}

std::string BridgeTill::replied() {
  // Taking the list empties it, so no script is returned twice: after scripts A and B this gives
  // B, and the next call gives "".
  auto scripts = std::exchange(host.scripts, {});
  return scripts.empty() ? "" : scripts.back().source;
}

}  // namespace kavru::test_support
