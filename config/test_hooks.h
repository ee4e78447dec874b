#pragma once
// The one way a test build reaches into the program. The shipped program
// installs nothing, so every hook below stays empty there; a test program
// installs its hooks from its own main, before anything reads them.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kavru {

struct AppConfig;        // config/app_config.h
struct CapabilityTable;  // config/capability_table.h

// Sees what reaches the shell (window events, the built menu, invocations,
// the invoke key, ...), one name and one JSON detail each.
using TestObserver = std::function<void(std::string_view what, const nlohmann::json& detail)>;

struct TestHooks {
  // The POS address instead of the compiled-in one: a loopback test server.
  std::string pos_url;
  // Changes options of the assembled configuration.
  std::function<void(AppConfig&)> adjust_config;
  // Grants commands that the program's own table leaves out.
  std::function<void(CapabilityTable&)> add_grants;
  TestObserver observer;
};

// Installs the hooks of a test program. Once anything has read them they are
// fixed: a later installation ends the process, since a configuration built
// from half the hooks would test something that never runs.
void install_test_hooks(TestHooks hooks);

// The installed hooks; all empty unless a test program installed some.
const TestHooks& test_hooks();

}  // namespace kavru
