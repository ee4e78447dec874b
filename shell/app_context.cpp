#include "shell/app_context.h"

#include <utility>

#include "bridge/groups/device_groups.h"
#include "bridge/groups/diagnostics_group.h"
#include "bridge/groups/receipt_group.h"
#include "bridge/groups/till_group.h"
#include "config/diagnostics_setting.h"
#include "config/window_icon.h"
#include "program_version.h"
#include "shop/shop_settings.h"

namespace kavru {

AppContext assemble_context(const AssetTable& assets, const TestOptions& options,
                            const TillSettings& till) {
  AppContext context;
  AppConfig config = make_app_config(options.pos_url.empty() ? compiled_pos_url() : options.pos_url,
                                     options.kiosk.value_or(compiled_kiosk_mode()));
  config.fleet = options.fleet.value_or(compiled_fleet_mode());
  if (options.adjust_config) options.adjust_config(config);
  // The till's own file stands for the compiled-in settings; the POS
  // address stays compiled in, and with it every grant.
  if (till.refusal) context.start_refusal = *till.refusal;
  if (till.text) {
    config.shop_settings = *till.text;
    config.shop_settings_source = till.path;
    if (auto parsed = shop::parse_shop_settings(*till.text); !parsed) {
      context.start_refusal = till.path + ": " + parsed.error().message;
    }
  }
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
  (void)add_till_grants(context.capabilities, *context.config);
  (void)add_diagnostics_grants(context.capabilities, *context.config);
  if (options.add_grants) options.add_grants(context.capabilities);
  context.assets = &assets;
  // A build that is not a shop's has no diagnostics page: its path is
  // answered as any unknown one, with the offline page.
  if (diagnostics_of(*context.config) == Diagnostics::absent) {
    context.pages_of_this_build = std::make_shared<const AssetTable>(
        without_assets(assets, {kDiagnosticsPagePath, kDiagnosticsScriptPath}));
    context.assets = context.pages_of_this_build.get();
  }
  return context;
}

}  // namespace kavru
