#pragma once
// The window and webview command groups: the commands the page scripts
// themselves invoke (dragging, maximising, printing, zoom).
#include <memory>
#include <optional>
#include <string>

#include "bridge/groups/command_groups.h"
#include "bridge/window_host.h"
#include "printing/printer_address.h"

namespace kavru {

std::unique_ptr<CommandGroup> make_window_group(WindowHost& host);
// Where the print command prints without a dialog: a build's receipt printer.
struct SilentPrint {
  printing::PrinterAddress printer;
  int width_mm = 0;
};

// Without `silent`, print shows the print dialog.
std::unique_ptr<CommandGroup> make_webview_group(WindowHost& host,
                                                 std::optional<SilentPrint> silent = {});

}  // namespace kavru
