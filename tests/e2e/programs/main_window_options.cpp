// kavru-pos-e2e-window-options: the main window with the window options the
// platform applies set away from their defaults: it cannot be maximised or
// minimised, it is centred although a position is given, and it is
// transparent with a background colour of its own; with the shell's reports
// and the load probe on stderr.
#include <utility>

#include "app/program.h"
#include "config/app_config.h"
#include "tests/e2e/programs/e2e_hooks.h"
#include "tests/e2e/programs/load_probe.h"

int main() {
  kavru::TestOptions options;
  options.observer = kavru::e2e::report_to_test;
  options.adjust_config = [](kavru::AppConfig& config) {
    for (auto& window : config.windows) {
      window.maximizable = false;
      window.minimizable = false;
      window.center = true;
      window.x = 10;
      window.y = 20;
      window.transparent = true;
      window.background_color = kavru::Color{255, 0, 255, 255};
    }
  };
  return kavru::run_program(kavru::e2e::e2e_options(
      std::move(options), {kavru::e2e::probe_load_finished, kavru::e2e::probe_load_failed}));
}
