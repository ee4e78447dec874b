#pragma once
// The receipt command group: raw ESC/POS bytes to the receipt printer and
// the cash drawer's pulse. It exists only in a build with a receipt printer,
// whose grants (below) admit it, and the print command, for the POS
// application's own pages in the main web view.
#include <memory>

#include "bridge/groups/command_groups.h"
#include "bridge/window_host.h"
#include "common/result.h"
#include "config/app_config.h"
#include "config/capability_table.h"
#include "printing/printer_address.h"
#include "printing/printer_status.h"

namespace kavru {

inline constexpr std::string_view kReceiptGroup = "receipt";
inline constexpr std::string_view kPrintRawCommand = "plugin:receipt|print_raw";
inline constexpr std::string_view kOpenDrawerCommand = "plugin:receipt|open_drawer";
inline constexpr std::string_view kStatusCommand = "plugin:receipt|status";
inline constexpr std::string_view kPrintCommand = "plugin:webview|print";

std::unique_ptr<CommandGroup> make_receipt_group(WindowHost& host,
                                                 printing::PrinterAddress printer);

// What the status command answers: {"online", "paper", "cover", "drawer"},
// each a word ("unknown" where the printer did not say).
nlohmann::json status_json(const printing::PrinterStatus& status);

// Grants the receipt commands and the print command to the pages of the POS
// application's origin in the main window's web view. Grants nothing in a build without a receipt
// printer; the error when the printer address or the POS address cannot be used.
Result<void> add_receipt_grants(CapabilityTable& table, const AppConfig& config);

}  // namespace kavru
