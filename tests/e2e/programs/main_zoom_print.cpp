// kavru-pos-e2e-zoom-print: the zoom keys switched on, and the zoom and print
// commands granted to the loopback test page as well.
#include <utility>

#include "app/program.h"
#include "config/app_config.h"
#include "config/capability_table.h"
#include "tests/e2e/programs/e2e_hooks.h"
#include "tests/e2e/programs/loopback_grants.h"

int main() {
  kavru::TestOptions options;
  options.adjust_config = [](kavru::AppConfig& config) {
    for (auto& window : config.windows) window.zoom_hotkeys_enabled = true;
  };
  options.add_grants = [](kavru::CapabilityTable& table) {
    kavru::e2e::add_loopback_grants(table, kavru::e2e::PrintGrant::granted);
  };
  return kavru::run_program(kavru::e2e::e2e_options(std::move(options)));
}
