#pragma once
#include <webkit2/webkit2.h>

namespace kavru::gtk {

class MainWindow;

// Installs the page scripts the core gives for `window`'s web view, the
// bridge endpoint and the message channel.
void install_bridge(MainWindow& window, WebKitWebContext* web_context,
                    WebKitUserContentManager* content_manager);

}  // namespace kavru::gtk
