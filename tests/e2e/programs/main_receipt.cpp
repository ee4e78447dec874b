// kavru-pos-e2e-receipt: a build with a receipt printer, as a shop's build
// settings would name it; the printer is the test's own (a queue of its
// print server, a loopback listener or a device stand-in), named in
// KAVRU_E2E_RECEIPT_PRINTER, on a roll KAVRU_E2E_RECEIPT_WIDTH mm wide (80
// unless it says 58). A shop's printers by role come from the settings file
// KAVRU_E2E_SHOP_SETTINGS names, as a build compiles one in. Such a build
// has the staff diagnostics page, which stays KAVRU_E2E_DIAGNOSTICS_STAY_MS
// milliseconds when that is set (a minute otherwise) and is read by the
// diagnostics probe.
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

namespace {

std::string file_text(const char* path) {
  if (!path) return {};
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The diagnostics page's stay from the environment, or the program's own.
std::chrono::milliseconds diagnostics_stay(std::chrono::milliseconds otherwise) {
  const char* stay = std::getenv("KAVRU_E2E_DIAGNOSTICS_STAY_MS");
  return stay ? std::chrono::milliseconds(std::atol(stay)) : otherwise;
}

}  // namespace

int main() {
  const char* printer = std::getenv("KAVRU_E2E_RECEIPT_PRINTER");
  const char* width = std::getenv("KAVRU_E2E_RECEIPT_WIDTH");
  const int width_mm = width && std::string(width) == "58" ? 58 : 80;
  kavru::TestOptions options;
  options.adjust_config =
      [printer = std::string(printer ? printer : ""), width_mm,
       shop = file_text(std::getenv("KAVRU_E2E_SHOP_SETTINGS"))](kavru::AppConfig& config) {
        config.receipt_printer = {printer, width_mm};
        config.shop_settings = shop;
        config.diagnostics_stay = diagnostics_stay(config.diagnostics_stay);
      };
  return kavru::run_program(
      kavru::e2e::e2e_options(std::move(options), {kavru::e2e::probe_diagnostics_page, nullptr}));
}
