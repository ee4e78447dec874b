#pragma once
// The window and webview command groups: the commands the page scripts
// themselves invoke (dragging, maximising, printing, zoom).
#include <memory>

#include "bridge/groups/command_groups.h"
#include "bridge/window_host.h"

namespace kavru {

std::unique_ptr<CommandGroup> make_window_group(WindowHost& host);
std::unique_ptr<CommandGroup> make_webview_group(WindowHost& host);

}  // namespace kavru
