#include "shell/gtk/bridge.h"

namespace kavru::gtk {

void install_bridge(MainWindow& /*window*/, WebKitWebContext* /*web_context*/,
                    WebKitUserContentManager* /*content_manager*/) {
  // TODO(bridge)
}

}  // namespace kavru::gtk
