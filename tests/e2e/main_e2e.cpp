// kavru-pos-e2e: the program with the shell's reports and the load probe on
// stderr, and pinches played on SIGRTMIN+1 and SIGRTMIN+2.
#include <webkit2/webkit2.h>

#include <utility>

#include "app/program.h"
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
  kavru::TestOptions options;
  options.observer = kavru::e2e::report_to_test;
  return kavru::run_program(kavru::e2e::e2e_options(
      std::move(options), {on_load_finished, kavru::e2e::probe_load_failed}));
}
