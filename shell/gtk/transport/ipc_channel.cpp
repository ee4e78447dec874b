// The message channel: the "ipc" script-message handler. It is reachable from
// every frame of the page; only the top frame has the invoke key, so messages
// from inner frames are refused at admission.
#include <memory>

#include "bridge/channel_message.h"
#include "common/callback_boundary.h"
#include "page_scripts/bridge_names.h"
#include "shell/gtk/shell_state.h"
#include "shell/gtk/transport/install_transports.h"
#include "shell/gtk/view_document.h"

namespace kavru::gtk {

namespace {

struct ChannelData {
  ShellState* shell;
  std::string label;
};

std::string message_text(JSCValue* value) {
  gchar* text =
      jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

void receive(const ChannelData& channel, WebKitJavascriptResult* result) {
  ShellState& shell = *channel.shell;
  ViewDocument* view = shell.host.find_view(channel.label);
  if (!view) return;
  std::string text = message_text(webkit_javascript_result_get_js_value(result));
  // The sender is the committed document: a message posted just before a
  // navigation arrives before that navigation's commit.
  shell.bridge->receive_channel_message(channel.label, text, view->document_uri());
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  const auto& channel = *static_cast<const ChannelData*>(data);
  // The answer to a message that could not be processed, as for one that
  // could not be read.
  at_boundary(
      "the message channel", [&] { receive(channel, result); },
      [&] {
        channel.shell->host.run_script(channel.label, console_error_script("internal error"));
      });
}

}  // namespace

void install_message_channel(ShellState& shell, WebKitUserContentManager* content_manager,
                             std::string label) {
  std::string signal = "script-message-received::" + std::string(kMessageChannelName);
  // The handler owns the channel's data and frees it when it is disconnected.
  auto channel = std::make_unique<ChannelData>(ChannelData{&shell, std::move(label)});
  g_signal_connect_data(
      content_manager, signal.c_str(), G_CALLBACK(on_message), channel.release(),
      [](gpointer data, GClosure*) {
        std::unique_ptr<ChannelData>(static_cast<ChannelData*>(data));
      },
      GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler(
      content_manager, std::string(kMessageChannelName).c_str());
}

}  // namespace kavru::gtk
