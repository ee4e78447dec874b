// kavru-pos-e2e-fleet: a fleet build, which reads its till's shop settings at
// start from the file KAVRU_E2E_TILL_SETTINGS names instead of
// /etc/kavru-pos/shop.conf (the tests make files of every owner and mode).
#include <cstdlib>
#include <utility>

#include "app/program.h"
#include "tests/e2e/programs/e2e_hooks.h"

int main() {
  kavru::TestOptions options;
  options.fleet = kavru::FleetMode::on;
  const char* path = std::getenv("KAVRU_E2E_TILL_SETTINGS");
  options.till_settings_path = path ? path : "/nonexistent/kavru-e2e/shop.conf";
  return kavru::run_program(kavru::e2e::e2e_options(std::move(options)));
}
