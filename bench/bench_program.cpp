// The program as shipped, but pointed at the bench's loopback page server
// through the one test seam (config/test_hooks.h).
#include <utility>

#include "config/test_hooks.h"
#include "src/program.h"

int main() {
  kavru::TestHooks hooks;
  hooks.pos_url = "http://127.0.0.1:" KAVRU_BENCH_PORT "/";
  kavru::install_test_hooks(std::move(hooks));
  return kavru::run_program();
}
