#pragma once
// The diagnostics group: the one read-only command of the staff diagnostics
// page (config/diagnostics_setting.h), which reports what the till is and
// what state its counter is in. Granted to that local page in the main web
// view alone, never to the POS origin or any other page: the report names
// the counter's devices and their addresses, which the POS page has no need
// of.
#include <memory>
#include <string_view>

#include "bridge/groups/command_groups.h"
#include "bridge/groups/recent_errors.h"
#include "bridge/groups/shop_devices.h"
#include "bridge/window_host.h"
#include "common/result.h"
#include "config/app_config.h"
#include "config/capability_table.h"
#include "printing/printer_port.h"
#include "shop/shop_settings.h"

namespace kavru {

inline constexpr std::string_view kDiagnosticsReportCommand = "plugin:diagnostics|report";

// What the report is made of. `devices` and `errors` may be null: a build
// without devices, or one whose journal keeps none.
struct DiagnosticsSources {
  std::shared_ptr<const AppConfig> config;
  shop::ShopSettings settings;  // those in force, the receipt printer joined
  printing::PrinterPort& printers;
  std::shared_ptr<const ShopDevices> devices;
  std::shared_ptr<const RecentErrors> errors;
  const WindowHost& host;
};

// `report` answers diagnostics_report() (bridge/groups/diagnostics_report.h)
// once every printer that may be asked has answered, and only while the
// asking web view shows the diagnostics page: the grant can name the local
// origin, not the page, and the offline page is of that origin too.
std::unique_ptr<CommandGroup> make_diagnostics_group(DiagnosticsSources sources);

// Grants `report` to the local pages of the main web view in a build with
// the diagnostics page; nothing otherwise.
Result<void> add_diagnostics_grants(CapabilityTable& table, const AppConfig& config);

// Whether `address` is the diagnostics page on the local origin (whatever
// its query or fragment).
bool is_diagnostics_page(std::string_view address);

}  // namespace kavru
