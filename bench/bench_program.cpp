// The program as shipped, but pointed at the bench's loopback page server
// through the one test seam (shell/test_options.h).
#include "app/program.h"

int main() {
  kavru::TestOptions options;
  options.pos_url = "http://127.0.0.1:" KAVRU_BENCH_PORT "/";
  return kavru::run_program(std::move(options));
}
