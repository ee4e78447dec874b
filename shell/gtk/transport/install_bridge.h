#pragma once
#include <webkit2/webkit2.h>

#include <string>

namespace kavru::gtk {

struct ShellState;

// Installs into `content_manager`, the web view `label`'s own, the page
// scripts the core gives for that view and its message channel.
void install_bridge(ShellState& shell, const std::string& label,
                    WebKitUserContentManager* content_manager);

// Registers the bridge endpoint with `web_context`, once for every web view
// of it: each request is taken as from the view that made it.
void install_bridge_endpoint(ShellState& shell, WebKitWebContext* web_context);

}  // namespace kavru::gtk
