/*
 * Gathers the configuration, package details, icons, capabilities and assets into one context.
 */
#include "src/app_context.h"

#include "config/window_icon.h"
#include "program_version.h"

namespace kavru {

AppContext assemble_context(const AssetTable& assets) {
  AppContext context;
  context.config = &app_config();
  context.package = {"Kavru POS",
                     {kVersionMajor, kVersionMinor, kVersionPatch},
                     "",
                     "Kavru POS desktop wrapper",
                     "kavru-pos"};
  context.default_window_icon = &kDefaultWindowIconRgba;
  context.window_icons = kWindowIcons;
  context.capabilities = build_capability_table();
  // Only the address is kept, so the table must outlive the context and any copy of it.
  context.assets = &assets;
  return context;
}

}  // namespace kavru
