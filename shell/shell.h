#pragma once
// The seam between the portable start-up and the platform shell.
#include <memory>
#include <string>

#include "src/app_context.h"

namespace kavru {

struct ShellStart {
  std::shared_ptr<const AppContext> context;
  std::string invoke_key;
  std::string transport_script;
};

// Builds the desktop shell and runs its event loop on the calling (main)
// thread. After a successful build the process ends from within the loop;
// this returns only with the error that stopped the build.
std::string run_shell(ShellStart start);

}  // namespace kavru
