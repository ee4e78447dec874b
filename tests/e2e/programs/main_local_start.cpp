// kavru-pos-e2e-local-start: the main window starts on the window option's
// default address, the local index page, instead of the loopback server; with
// the shell's reports and the load probe on stderr.
#include <utility>

#include "app/program.h"
#include "config/app_config.h"
#include "tests/e2e/programs/e2e_hooks.h"
#include "tests/e2e/programs/load_probe.h"

int main() {
  kavru::TestOptions options;
  options.observer = kavru::e2e::report_to_test;
  options.adjust_config = [](kavru::AppConfig& config) {
    for (auto& window : config.windows) window.url = kavru::WindowUrl{};
  };
  return kavru::run_program(kavru::e2e::e2e_options(
      std::move(options), {kavru::e2e::probe_load_finished, kavru::e2e::probe_load_failed}));
}
