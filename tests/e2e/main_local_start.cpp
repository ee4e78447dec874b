// kavru-pos-e2e-local-start: the main window starts on the window option's
// default address, the local index page, instead of the loopback server; with
// the shell's reports and the load probe on stderr.
#include <utility>

#include "config/app_config.h"
#include "src/program.h"
#include "tests/e2e/e2e_hooks.h"
#include "tests/e2e/load_probe.h"

int main() {
  kavru::TestHooks hooks;
  hooks.observer = kavru::e2e::report_to_test;
  hooks.adjust_config = [](kavru::AppConfig& config) {
    for (auto& window : config.windows) window.url = kavru::WindowUrl{};
  };
  kavru::e2e::install_e2e_hooks(std::move(hooks),
                                {kavru::e2e::probe_load_finished, kavru::e2e::probe_load_failed});
  return kavru::run_program();
}
