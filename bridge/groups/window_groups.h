#pragma once
// The window and webview command groups: the commands the page scripts
// themselves invoke (dragging, maximising, printing, zoom).
#include <memory>
#include <optional>
#include <string>

#include "bridge/groups/command_groups.h"
#include "bridge/groups/shop_printers.h"
#include "bridge/window_host.h"

namespace kavru {

std::unique_ptr<CommandGroup> make_window_group(WindowHost& host);
// Where the print command prints without a dialog: the shop's receipt
// printer, one of `printers`.
struct SilentPrint {
  std::shared_ptr<ShopPrinters> printers;
  const printing::PrinterTarget* receipt = nullptr;
};

// Without `silent`, print shows the print dialog.
std::unique_ptr<CommandGroup> make_webview_group(WindowHost& host,
                                                 std::optional<SilentPrint> silent = {});

}  // namespace kavru
