// kavru-pos-e2e-receipt: a build with a receipt printer, as a shop's build
// settings would name it; the printer is the test's own (a queue of its
// print server, or a loopback listener), named in KAVRU_E2E_RECEIPT_PRINTER.
#include <cstdlib>
#include <string>
#include <utility>

#include "app/program.h"
#include "config/app_config.h"
#include "tests/e2e/e2e_hooks.h"

int main() {
  const char* printer = std::getenv("KAVRU_E2E_RECEIPT_PRINTER");
  kavru::TestOptions options;
  options.adjust_config = [printer =
                               std::string(printer ? printer : "")](kavru::AppConfig& config) {
    config.receipt_printer = {printer, 80};
  };
  return kavru::run_program(kavru::e2e::e2e_options(std::move(options)));
}
