// kavru-pos-e2e: the program with the shell's reports and the load probe on
// stderr, pinches played on SIGRTMIN+1 and SIGRTMIN+2, and a fault inside the
// core on one reserved command.
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "app/program.h"
#include "tests/e2e/programs/e2e_hooks.h"
#include "tests/e2e/programs/gesture_probe.h"
#include "tests/e2e/programs/load_probe.h"

namespace {

// Invoking this command makes the observer throw from inside the core, as a
// fault there would, with the text the page sent as the exception's: the
// tests see what each transport's callback boundary makes of it. The core
// reports an invocation before admission, so the command needs no grant.
constexpr std::string_view kThrowingCommand = "plugin:kavru-test|throw";

void observe(std::string_view what, const nlohmann::json& detail) {
  kavru::e2e::report_to_test(what, detail);
  if (what != "invocation" || detail.value("command", "") != kThrowingCommand) return;
  const nlohmann::json& body = detail.at("body");
  throw std::runtime_error(body.is_string() ? body.get<std::string>() : body.dump());
}

void on_load_finished(WebKitWebView* view) {
  kavru::e2e::gesture_probe_load_finished(view);
  kavru::e2e::probe_load_finished(view);
}

}  // namespace

int main() {
  kavru::TestOptions options;
  options.observer = observe;
  return kavru::run_program(kavru::e2e::e2e_options(
      std::move(options), {on_load_finished, kavru::e2e::probe_load_failed}));
}
