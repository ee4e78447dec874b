// kavru-pos-e2e-grants: the loopback test page may invoke the commands the
// page scripts use; what the core reports goes to stderr for the tests.
#include <utility>

#include "app/program.h"
#include "config/capability_table.h"
#include "tests/e2e/programs/e2e_hooks.h"
#include "tests/e2e/programs/loopback_grants.h"

int main() {
  kavru::TestOptions options;
  options.observer = kavru::e2e::report_to_test;
  options.add_grants = [](kavru::CapabilityTable& table) {
    kavru::e2e::add_loopback_grants(table, kavru::e2e::PrintGrant::withheld);
  };
  return kavru::run_program(kavru::e2e::e2e_options(std::move(options)));
}
