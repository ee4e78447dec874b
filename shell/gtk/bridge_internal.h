#pragma once
// Pieces of the GTK side of the bridge, shared by its source files.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/bridge_request.h"
#include "shell/command_groups.h"
#include "shell/event_group.h"

namespace kavru::gtk {

class MainWindow;
struct ShellState;

// The live window whose web view carries `label`, or nullptr.
MainWindow* find_window(ShellState& shell, std::string_view label);

PageScriptRunner page_script_runner(ShellState& shell);

// The bridge endpoint "ipc://localhost/" for the web view `label`.
void install_ipc_scheme(ShellState& shell, WebKitWebContext* web_context, std::string label);

// The message channel "ipc" for the web view `label`.
void install_message_channel(ShellState& shell, WebKitUserContentManager* content_manager,
                             std::string label);

// Test builds see every invocation that reaches admission, without its
// invoke key: `via` is "endpoint" or "channel", `options` what the message
// carried beside the payload (null when unknown).
void report_invocation_to_test(ShellState& shell, std::string_view via,
                               const BridgeRequest& request, const nlohmann::json& options);

std::unique_ptr<CommandGroup> make_window_group(ShellState& shell);
std::unique_ptr<CommandGroup> make_webview_group(ShellState& shell);

}  // namespace kavru::gtk
