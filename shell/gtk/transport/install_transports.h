#pragma once
// The two transports of the bridge, installed by install_bridge.
#include <webkit2/webkit2.h>

#include <string>

namespace kavru::gtk {

struct ShellState;

// The bridge endpoint "ipc://localhost/" for every web view of `web_context`.
void install_ipc_scheme(ShellState& shell, WebKitWebContext* web_context);

// The message channel "ipc" for the web view `label`.
void install_message_channel(ShellState& shell, WebKitUserContentManager* content_manager,
                             std::string label);

}  // namespace kavru::gtk
