#pragma once
// A till's bridge with no window and no device: the ShellBridge of a build
// configured as `config` says, its grants as the program adds them, over an
// in-memory host (which is the printing port too) and in-memory devices.
// Invocations come over the message channel as a page's would.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/shell_bridge.h"
#include "config/app_config.h"
#include "tests/support/in_memory_devices.h"
#include "tests/support/in_memory_host.h"

namespace kavru::test_support {

inline constexpr const char* kTillKey = "0123456789abcdefghij";
inline constexpr const char* kTillPosPage = "https://pos.example/sale?id=4";
inline constexpr std::uint32_t kTillCallback = 7;
inline constexpr std::uint32_t kTillError = 8;

// The script that settles a page's promise with `reply`, and its two forms.
std::string till_reply(const BridgeReply& reply);
std::string till_refused(const std::string& text);
std::string till_answered(const nlohmann::json& value);

class BridgeTill {
 public:
  // The web views "main" and "other" are open.
  explicit BridgeTill(const AppConfig& config);

  // The one script the invocation's reply ran, or "" while it is pending.
  std::string send(std::string command, nlohmann::json payload, const char* page = kTillPosPage,
                   const char* label = "main");
  // The reply script run since, or "".
  std::string replied();

  InMemoryHost host;
  InMemoryDevices devices;
  // What the journal got this run, for the diagnostics report.
  std::shared_ptr<RecentErrors> errors = std::make_shared<RecentErrors>();
  std::unique_ptr<ShellBridge> bridge;
};

}  // namespace kavru::test_support
