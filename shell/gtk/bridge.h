#pragma once
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "src/app_context.h"

namespace kavru::gtk {

class MainWindow;

// Installs the message-channel shim, the page initialisation scripts, the
// bridge endpoint and the message channel for `window`'s web view.
void install_bridge(MainWindow& window, WebKitWebContext* web_context,
                    WebKitUserContentManager* content_manager);

}  // namespace kavru::gtk
