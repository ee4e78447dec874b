#include "shell/gtk/bridge.h"

namespace kavru::gtk {

void install_bridge(MainWindow& /*window*/, WebKitWebContext* /*web_context*/,
                    WebKitUserContentManager* /*content_manager*/) {
  // TODO(bridge)
}

void emit_window_event(MainWindow& /*window*/, std::string_view /*event_word*/,
                       const nlohmann::json& /*payload*/) {
  // TODO(bridge): the event listener registry.
}

}  // namespace kavru::gtk
