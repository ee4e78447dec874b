#pragma once
#include <webkit2/webkit2.h>

#include <string>

namespace kavru::gtk {

struct ShellState;

// In a build that prints without a dialog: the scripts of an inner frame's
// print() in every frame of the web view `label`, and the handler, in the
// program's own script world, that hands each frame's copy to the bridge.
void install_frame_print(ShellState& shell, WebKitUserContentManager* content_manager,
                         std::string label);

}  // namespace kavru::gtk
