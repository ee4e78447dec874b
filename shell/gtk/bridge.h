#pragma once
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "src/app_context.h"

namespace kavru::gtk {

class MainWindow;
struct ShellState;

// Shell build, step "register the built-in command groups": path, event,
// window, webview, app, resources, image, menu, in this order. The error ends
// the build.
Result<void> register_command_groups(ShellState& shell);

// Shell build, after the application menu: registers the channel group, then
// initialises every registered group with its settings. The error ends the
// build.
Result<void> register_channel_group(ShellState& shell);

// Installs the message-channel shim, the page initialisation scripts, the
// bridge endpoint and the message channel for `window`'s web view.
void install_bridge(MainWindow& window, WebKitWebContext* web_context,
                    WebKitUserContentManager* content_manager);

// Delivers a window event (the reserved prefix is added here) to the page
// listeners registered for `window`; none can register with this program's
// capability table, so this normally reaches no page.
void emit_window_event(MainWindow& window, std::string_view event_word,
                       const nlohmann::json& payload);

}  // namespace kavru::gtk
