#pragma once
// The seam between the portable start-up and the platform shell.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "src/app_context.h"

namespace kavru {

struct ShellStart {
  std::shared_ptr<const AppContext> context;
  std::string invoke_key;
  std::string transport_script;
  // Set only by test builds: sees every window event and the built menu.
  std::function<void(std::string_view what, const nlohmann::json& detail)> test_observer;
};

// Builds the desktop shell and runs its event loop on the calling (main)
// thread. Returns the process's exit status once the loop has ended (0 at
// once when another instance takes over), or the error that stopped the
// build.
Result<int> run_shell(ShellStart start);

}  // namespace kavru
