// kavru-pos-e2e-fleet: a fleet build, which reads its till's shop settings at
// start from the file KAVRU_E2E_TILL_SETTINGS names instead of
// /etc/kavru-pos/shop.conf (the tests make files of every owner and mode).
// Its update restart waits the pauses KAVRU_E2E_UPDATE_PAUSES gives
// ("AFTER_SALE,IN_WINDOW,SETTLED" in seconds) and counts the file
// KAVRU_E2E_ENGINE_STAND_IN names as one of the engine's, so that a test
// replaces an engine of its own; each of its decisions is reported.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/program.h"
#include "tests/e2e/programs/e2e_hooks.h"

namespace {

std::optional<kavru::UpdatePauses> pauses_from(const char* text) {
  if (!text) return std::nullopt;
  long after_sale = 0, in_window = 0, settled = 0;
  if (std::sscanf(text, "%ld,%ld,%ld", &after_sale, &in_window, &settled) != 3) {
    return std::nullopt;
  }
  return kavru::UpdatePauses{std::chrono::seconds(after_sale), std::chrono::seconds(in_window),
                             std::chrono::seconds(settled)};
}

}  // namespace

int main() {
  kavru::TestOptions options;
  options.fleet = kavru::FleetMode::on;
  const char* path = std::getenv("KAVRU_E2E_TILL_SETTINGS");
  options.till_settings_path = path ? path : "/nonexistent/kavru-e2e/shop.conf";
  options.update_pauses = pauses_from(std::getenv("KAVRU_E2E_UPDATE_PAUSES"));
  if (const char* engine = std::getenv("KAVRU_E2E_ENGINE_STAND_IN")) {
    options.engine_stand_ins.push_back(engine);
  }
  options.observer = [](std::string_view what, const nlohmann::json& detail) {
    if (what == "update-check") kavru::e2e::report_to_test(what, detail);
  };
  return kavru::run_program(kavru::e2e::e2e_options(std::move(options)));
}
