// kavru-pos-e2e-customer: a build with a customer display, as a shop's build
// settings would name it; its page is at KAVRU_E2E_CUSTOMER_DISPLAY on the
// test server ("/customer" unless it says otherwise).
#include <cstdlib>
#include <string>
#include <utility>

#include "app/program.h"
#include "config/app_config.h"
#include "tests/e2e/programs/e2e_hooks.h"

int main() {
  const char* path = std::getenv("KAVRU_E2E_CUSTOMER_DISPLAY");
  kavru::TestOptions options;
  options.adjust_config = [path = std::string(path ? path : "/customer")](
                              kavru::AppConfig& config) { config.customer_display.path = path; };
  return kavru::run_program(kavru::e2e::e2e_options(std::move(options)));
}
