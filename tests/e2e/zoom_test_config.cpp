// Test-only configuration: the program variant kavru-pos-e2e-zoom-print has the
// zoom keys switched on, so the zoom-key script can be exercised.
#include "config/app_config.h"

namespace kavru {

void adjust_program_config(AppConfig& config) {
  for (auto& window : config.windows) window.zoom_hotkeys_enabled = true;
}

}  // namespace kavru
