// kavru-pos-e2e-grants: the loopback test page may invoke the commands the
// page scripts use.
#include <utility>

#include "config/capability_table.h"
#include "src/program.h"
#include "tests/e2e/e2e_hooks.h"
#include "tests/e2e/loopback_grants.h"

int main() {
  kavru::TestHooks hooks;
  hooks.add_grants = [](kavru::CapabilityTable& table) {
    kavru::e2e::add_loopback_grants(table, kavru::e2e::PrintGrant::withheld);
  };
  kavru::e2e::install_e2e_hooks(std::move(hooks));
  return kavru::run_program();
}
