#pragma once
// The receipt command group: raw ESC/POS bytes to the receipt printer and
// the cash drawer's pulse. It exists only in a build with a receipt printer,
// whose grants (below) admit it, and the print command, for the POS
// application's own pages in the main web view.
#include <memory>
#include <vector>

#include "bridge/groups/command_groups.h"
#include "bridge/groups/shop_printers.h"
#include "common/result.h"
#include "config/app_config.h"
#include "config/capability_table.h"
#include "printing/printer_status.h"
#include "shop/shop_settings.h"

namespace kavru {

inline constexpr std::string_view kReceiptGroup = "receipt";
inline constexpr std::string_view kPrintRawCommand = "plugin:receipt|print_raw";
inline constexpr std::string_view kOpenDrawerCommand = "plugin:receipt|open_drawer";
inline constexpr std::string_view kStatusCommand = "plugin:receipt|status";
inline constexpr std::string_view kPrintCommand = "plugin:webview|print";

// The printer window.print() and the receipt commands print on.
inline constexpr std::string_view kReceiptPrinter = shop::kReceiptRole;

// The commands of the printer group, on any printer by its name.
inline constexpr std::string_view kPrinterCommands[] = {
    "plugin:printer|print_html", "plugin:printer|print_raw", "plugin:printer|status",
    "plugin:printer|open_drawer", "plugin:printer|list"};

// The group of the receipt printer's commands; none when the shop has no
// receipt printer.
std::unique_ptr<CommandGroup> make_receipt_group(std::shared_ptr<ShopPrinters> printers);

// The build's shop settings, with the receipt printer of its own setting
// joined as "receipt"; the error names what is wrong.
Result<shop::ShopSettings> read_shop_settings(const AppConfig& config);

// Grants for the POS application's own pages in the main window's web view:
// what every command of the counter's printers and devices is granted to.
Result<std::vector<CommandGrant>> pos_main_view_grants(const std::string& pos_url);

// The build's printers: those of its shop settings, with the receipt printer
// of its own setting as "receipt"; the error names what is wrong.
Result<std::vector<printing::PrinterTarget>> shop_printers(const AppConfig& config);

// What the status command answers: {"online", "paper", "cover", "drawer"},
// each a word ("unknown" where the printer did not say).
nlohmann::json status_json(const printing::PrinterStatus& status);

// Grants the printer group's commands to the pages of the POS application's
// origin in the main window's web view when the build has printers, and the
// receipt commands and the print command too when one is the receipt
// printer. Grants nothing in a build without printers; the error when the
// printers or the POS address cannot be used.
Result<void> add_receipt_grants(CapabilityTable& table, const AppConfig& config);

}  // namespace kavru
