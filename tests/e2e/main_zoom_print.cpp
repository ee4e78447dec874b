// kavru-pos-e2e-zoom-print: the zoom keys switched on, and the zoom and print
// commands granted to the loopback test page as well.
#include <utility>

#include "config/app_config.h"
#include "config/capability_table.h"
#include "src/program.h"
#include "tests/e2e/e2e_hooks.h"
#include "tests/e2e/loopback_grants.h"

int main() {
  kavru::TestHooks hooks;
  hooks.adjust_config = [](kavru::AppConfig& config) {
    for (auto& window : config.windows) window.zoom_hotkeys_enabled = true;
  };
  hooks.add_grants = [](kavru::CapabilityTable& table) {
    kavru::e2e::add_loopback_grants(table, kavru::e2e::PrintGrant::granted);
  };
  kavru::e2e::install_e2e_hooks(std::move(hooks));
  return kavru::run_program();
}
