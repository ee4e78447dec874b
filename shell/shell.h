#pragma once
// The seam between the portable start-up and the platform shell.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/test_observer.h"
#include "common/result.h"
#include "shell/app_context.h"
#include "shell/test_options.h"

namespace kavru {

struct ShellStart {
  std::shared_ptr<const AppContext> context;
  std::string invoke_key;
  std::string transport_script;
  // A test program's observer and web-view hooks (both empty in the shipped
  // program).
  TestObserver test_observer;
  std::shared_ptr<const PlatformTestHooks> platform_test_hooks;
  BridgeInstall bridge = BridgeInstall::installed;
  // A test program's pauses and engine stand-ins for an update restart.
  std::optional<UpdatePauses> update_pauses;
  std::vector<std::string> engine_stand_ins;
};

// Builds the desktop shell and runs its event loop on the calling (main)
// thread. Returns the process's exit status once the loop has ended (0 at
// once when another instance takes over), or the error that stopped the
// build.
Result<int> run_shell(ShellStart start);

}  // namespace kavru
