// kavru-pos-e2e-kiosk: the kiosk build's program (as KAVRU_KIOSK=ON makes
// it), with the shell's reports on stderr. With KAVRU_E2E_SHOP_SETTINGS, it is
// a shop's kiosk with that settings file compiled in, whose staff diagnostics
// page stays KAVRU_E2E_DIAGNOSTICS_STAY_MS milliseconds when that is set and
// is read by the diagnostics probe.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "app/program.h"
#include "config/app_config.h"
#include "tests/e2e/programs/diagnostics_probe.h"
#include "tests/e2e/programs/e2e_hooks.h"

int main() {
  kavru::TestOptions options;
  options.kiosk = kavru::KioskMode::on;
  options.observer = kavru::e2e::report_to_test;
  if (const char* path = std::getenv("KAVRU_E2E_SHOP_SETTINGS")) {
    std::ifstream file(path, std::ios::binary);
    std::string shop{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const char* stay = std::getenv("KAVRU_E2E_DIAGNOSTICS_STAY_MS");
    options.adjust_config = [shop = std::move(shop),
                             stay = stay ? std::atol(stay) : -1](kavru::AppConfig& config) {
      config.shop_settings = shop;
      if (stay >= 0) config.diagnostics_stay = std::chrono::milliseconds(stay);
    };
  }
  return kavru::run_program(
      kavru::e2e::e2e_options(std::move(options), {kavru::e2e::probe_diagnostics_page, nullptr}));
}
