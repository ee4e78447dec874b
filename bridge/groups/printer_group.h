#pragma once
// The printer group: the shop's printers by role (the bill on the receipt
// printer, the order on the kitchen's, labels on the label printer), each
// chosen by the page by name, "receipt" when it names none.
#include <memory>

#include "bridge/groups/command_groups.h"
#include "bridge/groups/shop_printers.h"

namespace kavru {

inline constexpr std::string_view kPrinterGroup = "printer";

std::unique_ptr<CommandGroup> make_printer_group(std::shared_ptr<ShopPrinters> printers);

// What the list command answers: each printer's name, the kind of its
// address ("queue", "socket" or "device": never the address itself),
// language and width.
nlohmann::json printer_list_json(const std::vector<printing::PrinterTarget>& printers);

}  // namespace kavru
