#include "shell/gtk/transport/install_bridge.h"

#include "shell/gtk/shell_state.h"
#include "shell/gtk/transport/frame_print_channel.h"
#include "shell/gtk/transport/install_transports.h"

namespace kavru::gtk {

namespace {

void add_top_frame_script(WebKitUserContentManager* content_manager, const std::string& source) {
  // Injected at document start, the script runs before the page's own; the two null lists put no
  // URL limits on it.
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_manager, script);
  // The manager keeps its own reference.
  webkit_user_script_unref(script);
}

}  // namespace

void install_bridge(ShellState& shell, const std::string& label,
                    WebKitUserContentManager* content_manager) {
  for (const auto& script : shell.bridge->page_scripts(label)) {
    add_top_frame_script(content_manager, script);
  }
  install_message_channel(shell, content_manager, label);
  install_frame_print(shell, content_manager, label);
}

void install_bridge_endpoint(ShellState& shell, WebKitWebContext* web_context) {
  install_ipc_scheme(shell, web_context);
}

}  // namespace kavru::gtk
