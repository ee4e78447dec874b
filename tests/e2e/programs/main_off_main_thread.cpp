// kavru-pos-e2e-off-main-thread: breaks the rule that the event loop lives on
// the main thread, to show that the program refuses to start that way.
#include <thread>

#include "app/program.h"
#include "tests/e2e/programs/e2e_hooks.h"

int main() {
  kavru::TestOptions options = kavru::e2e::e2e_options({});
  int status = 0;
  std::thread other([&] { status = kavru::run_program(std::move(options)); });
  other.join();
  return status;
}
