// kavru-pos-e2e-off-main-thread: breaks the rule that the event loop lives on
// the main thread, to show that the program refuses to start that way.
#include <thread>

#include "src/program.h"
#include "tests/e2e/e2e_hooks.h"

int main() {
  kavru::e2e::install_e2e_hooks({});
  int status = 0;
  std::thread other([&] { status = kavru::run_program(); });
  other.join();
  return status;
}
