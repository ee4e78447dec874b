// The message channel: the "ipc" script-message handler. It is reachable from
// every frame of the page; only the top frame has the invoke key, so messages
// from inner frames are refused at admission.
#include "page_scripts/bridge_names.h"
#include "shell/channel_message.h"
#include "shell/callback_boundary.h"
#include "shell/gtk/bridge_internal.h"
#include "shell/gtk/main_window.h"

namespace kavru::gtk {

namespace {

// One per connected handler. It keeps the label, not the window, so a message arriving after the
// window is gone finds nothing; the shell itself must outlive the handler.
struct ChannelData {
  ShellState* shell;
  std::string label;
};

// A string is taken as it is and anything else as JSON: "hi" gives hi without quotes, an object
// {a: 1} gives {"a":1}. A value with no JSON form, such as undefined, gives "".
std::string message_text(JSCValue* value) {
  gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

void receive(const ChannelData& channel, WebKitJavascriptResult* result) {
  ShellState& shell = *channel.shell;
  MainWindow* window = find_window(shell, channel.label);
  // With no window or no bridge the message is dropped without a reply.
  if (!window || !shell.bridge) return;
  std::string text = message_text(webkit_javascript_result_get_js_value(result));
  const char* uri = webkit_web_view_get_uri(window->web_view());
  auto parsed = parse_channel_message(text, uri ? uri : "");
  if (!parsed) {
    window->evaluate_script(console_error_script(parsed.error().message));
    return;
  }
  auto& request = *parsed;
  if (shell.start.test_observer) {
    // Parsed a second time to get at the raw options; a message without them reports JSON null.
    auto message = nlohmann::json::parse(text, nullptr, false);
    report_invocation_to_test(shell, "channel", request,
                              message.value("options", nlohmann::json()));
  }
  // Both ids are copied out before `request` is moved into admit(), because the reply needs them
  // afterwards.
  std::uint32_t callback = request.callback_id;
  std::uint32_t error = request.error_id;
  ShellState* shell_ptr = &shell;
  std::string label = channel.label;
  // May run after receive() has returned, so it captures copies and looks the window up again. If
  // the window is gone by then, the reply is discarded.
  ReplySink reply = [shell_ptr, label, callback, error](BridgeReply outcome) {
    if (MainWindow* target = find_window(*shell_ptr, label)) {
      target->evaluate_script(channel_reply_script(callback, error, outcome));
    }
  };
  shell.bridge->admit(channel.label, window->label(), std::move(request), std::move(reply));
}

// Called from GLib's C code, which an exception must not cross.
void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  const auto& channel = *static_cast<const ChannelData*>(data);
  // The answer to a message that could not be processed, as for one that
  // could not be read.
  at_boundary(
      "the message channel", [&] { receive(channel, result); },
      [&] {
        if (MainWindow* window = find_window(*channel.shell, channel.label)) {
          window->evaluate_script(console_error_script("internal error"));
        }
      });
}

}  // namespace

void install_message_channel(ShellState& shell, WebKitUserContentManager* content_manager,
                             std::string label) {
  std::string signal = "script-message-received::" + std::string(kMessageChannelName);
  // The signal's closure owns the ChannelData and deletes it when the handler is disconnected or
  // the content manager is destroyed.
  g_signal_connect_data(content_manager, signal.c_str(), G_CALLBACK(on_message),
                        new ChannelData{&shell, std::move(label)},
                        [](gpointer data, GClosure*) { delete static_cast<ChannelData*>(data); },
                        GConnectFlags{});
  // Registered after the signal is connected, so no message can arrive before there is a handler
  // for it. The name must equal the signal's detail above.
  webkit_user_content_manager_register_script_message_handler(
      content_manager, std::string(kMessageChannelName).c_str());
}

}  // namespace kavru::gtk
