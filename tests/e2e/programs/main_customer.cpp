// kavru-pos-e2e-customer: a build with a customer display, as a shop's build
// settings would name it; its page is at KAVRU_E2E_CUSTOMER_DISPLAY on the
// test server ("/customer" unless it says otherwise). With
// KAVRU_E2E_RECEIPT_PRINTER it has that receipt printer as well, and with
// KAVRU_E2E_KIOSK=1 it is the kiosk build.
#include <cstdlib>
#include <string>
#include <utility>

#include "app/program.h"
#include "config/app_config.h"
#include "tests/e2e/programs/e2e_hooks.h"

int main() {
  const char* path = std::getenv("KAVRU_E2E_CUSTOMER_DISPLAY");
  const char* printer = std::getenv("KAVRU_E2E_RECEIPT_PRINTER");
  const char* kiosk = std::getenv("KAVRU_E2E_KIOSK");
  kavru::TestOptions options;
  if (kiosk && std::string(kiosk) == "1") options.kiosk = kavru::KioskMode::on;
  options.adjust_config = [path = std::string(path ? path : "/customer"),
                           printer =
                               std::string(printer ? printer : "")](kavru::AppConfig& config) {
    config.customer_display.path = path;
    config.receipt_printer.address = printer;
  };
  return kavru::run_program(kavru::e2e::e2e_options(std::move(options)));
}
