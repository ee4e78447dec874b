#include "shell/app_context.h"

#include <utility>

#include "bridge/groups/device_groups.h"
#include "bridge/groups/receipt_group.h"
#include "config/window_icon.h"
#include "program_version.h"

namespace kavru {

AppContext assemble_context(const AssetTable& assets, const TestOptions& options) {
  AppContext context;
  AppConfig config = make_app_config(options.pos_url.empty() ? compiled_pos_url() : options.pos_url,
                                     options.kiosk.value_or(compiled_kiosk_mode()));
  if (options.adjust_config) options.adjust_config(config);
  context.config = std::make_shared<const AppConfig>(std::move(config));
  context.package = {"Kavru POS",
                     {kVersionMajor, kVersionMinor, kVersionPatch},
                     "",
                     "Kavru POS desktop wrapper",
                     "kavru-pos"};
  context.default_window_icon = &kDefaultWindowIconRgba;
  context.window_icons = kWindowIcons;
  context.capabilities = build_capability_table();
  // An address the grants cannot use stops the bridge from being made, with
  // the reason; the grants are left out here.
  (void)add_receipt_grants(context.capabilities, *context.config);
  (void)add_device_grants(context.capabilities, *context.config);
  if (options.add_grants) options.add_grants(context.capabilities);
  context.assets = &assets;
  return context;
}

}  // namespace kavru
