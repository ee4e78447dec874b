#pragma once
// The one way a test program reaches into the program: options its own main
// passes to run_program(). The shipped main passes none, so every option
// below is empty there and nothing of a test is linked into it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/test_observer.h"
#include "config/app_config.h"
#include "config/capability_table.h"
#include "policy/update_restart.h"

namespace kavru {

// What a test program may see of a platform's web views; each platform
// folder defines it (shell/gtk/view_test_hooks.h), the core only hands it on.
struct PlatformTestHooks;

// Whether web views get the bridge: its page scripts and its transports.
enum class BridgeInstall { installed, left_out };

struct TestOptions {
  // The POS address instead of the compiled-in one: a loopback test server.
  std::string pos_url;
  // Kiosk or not, instead of the KAVRU_KIOSK build setting.
  std::optional<KioskMode> kiosk;
  // Fleet or not, instead of the KAVRU_FLEET build setting, and where a
  // fleet build reads its till's settings instead of /etc/kavru-pos/.
  std::optional<FleetMode> fleet;
  std::string till_settings_path;
  // A fleet build's pauses before an update restart, shorter, and files that
  // count as the engine's, so that a test can replace one of its own.
  std::optional<UpdatePauses> update_pauses;
  std::vector<std::string> engine_stand_ins;
  // Changes options of the assembled configuration.
  std::function<void(AppConfig&)> adjust_config;
  // Grants commands that the program's own table leaves out.
  std::function<void(CapabilityTable&)> add_grants;
  // Sees what reaches the shell; also told the invoke key.
  TestObserver observer;
  // A benchmark leaves the bridge out to measure what it adds to a shift.
  BridgeInstall bridge = BridgeInstall::installed;
  std::shared_ptr<const PlatformTestHooks> platform;
};

}  // namespace kavru
