#pragma once
// The seam between the portable start-up and the platform shell.
#include <memory>
#include <string>

#include "common/result.h"
#include "config/test_hooks.h"
#include "src/app_context.h"

namespace kavru {

struct ShellStart {
  std::shared_ptr<const AppContext> context;
  std::string invoke_key;
  std::string transport_script;
  // The installed test hooks' observer (empty in the shipped program), handed
  // down so that the shell's own tests can give one without installing hooks.
  TestObserver test_observer;
};

// Builds the desktop shell and runs its event loop on the calling (main)
// thread. Returns the process's exit status once the loop has ended (0 at
// once when another instance takes over), or the error that stopped the
// build.
Result<int> run_shell(ShellStart start);

}  // namespace kavru
