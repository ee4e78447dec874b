// kavru-pos-e2e-theme: the program with the shell's reports on stderr, whose
// main window forces the appearance that KAVRU_E2E_THEME names ("light" or
// "dark"), so that one program serves both forced cases.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "app/program.h"
#include "config/app_config.h"
#include "tests/e2e/programs/e2e_hooks.h"

namespace {

std::optional<kavru::Theme> forced_theme() {
  const char* text = std::getenv("KAVRU_E2E_THEME");
  const std::string_view name = text ? text : "";
  if (name == "light") return kavru::Theme::light;
  if (name == "dark") return kavru::Theme::dark;
  std::fprintf(stderr,
               "KAVRU_E2E_THEME is neither light nor dark; the window follows the system\n");
  return std::nullopt;
}

}  // namespace

int main() {
  kavru::TestOptions options;
  options.observer = kavru::e2e::report_to_test;
  options.adjust_config = [theme = forced_theme()](kavru::AppConfig& config) {
    for (auto& window : config.windows) window.theme = theme;
  };
  return kavru::run_program(kavru::e2e::e2e_options(std::move(options)));
}
