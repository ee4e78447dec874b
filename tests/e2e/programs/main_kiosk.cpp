// kavru-pos-e2e-kiosk: the kiosk build's program (as KAVRU_KIOSK=ON makes
// it), with the shell's reports on stderr.
#include <utility>

#include "app/program.h"
#include "config/app_config.h"
#include "tests/e2e/programs/e2e_hooks.h"

int main() {
  kavru::TestOptions options;
  options.kiosk = kavru::KioskMode::on;
  options.observer = kavru::e2e::report_to_test;
  return kavru::run_program(kavru::e2e::e2e_options(std::move(options)));
}
