// kavru-pos-e2e: the program with the shell's reports and the load probe on
// stderr, and pinches played on SIGRTMIN+1 and SIGRTMIN+2.
#include <webkit2/webkit2.h>

#include <utility>

#include "src/program.h"
#include "tests/e2e/e2e_hooks.h"
#include "tests/e2e/gesture_probe.h"
#include "tests/e2e/load_probe.h"

namespace {

void on_load_finished(WebKitWebView* view) {
  kavru::e2e::gesture_probe_load_finished(view);
  kavru::e2e::probe_load_finished(view);
}

}  // namespace

int main() {
  kavru::TestHooks hooks;
  hooks.observer = kavru::e2e::report_to_test;
  kavru::e2e::install_e2e_hooks(std::move(hooks),
                                {on_load_finished, kavru::e2e::probe_load_failed});
  return kavru::run_program();
}
