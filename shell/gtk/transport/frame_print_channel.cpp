// An inner frame's print(): its relay, in a script world of the program's
// own, posts the frame's origin and a copy of its document. The page's
// scripts can neither see that handler nor change what the relay reads.
#include "shell/gtk/transport/frame_print_channel.h"

#include <memory>

#include "common/callback_boundary.h"
#include "page_scripts/bridge_names.h"
#include "shell/gtk/shell_state.h"

namespace kavru::gtk {

namespace {

struct FramePrintData {
  ShellState* shell;
  std::string label;
};

void add_every_frame_script(WebKitUserContentManager* content_manager, const std::string& source,
                            const char* world) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(
                  source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_manager, script);
  webkit_user_script_unref(script);
}

void on_frame_print(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  const auto& frame_print = *static_cast<const FramePrintData*>(data);
  at_boundary("a frame's print", [&] {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    std::string message = text ? text : "";
    g_free(text);
    frame_print.shell->bridge->receive_frame_print(frame_print.label, message);
  });
}

}  // namespace

void install_frame_print(ShellState& shell, WebKitUserContentManager* content_manager,
                         std::string label) {
  auto scripts = shell.bridge->frame_print_scripts();
  if (!scripts) return;
  const std::string world(kFramePrintWorld);
  add_every_frame_script(content_manager, scripts->page_world, nullptr);
  add_every_frame_script(content_manager, scripts->relay, world.c_str());
  std::string signal = "script-message-received::" + std::string(kFramePrintHandler);
  // The handler owns its data and frees it when it is disconnected.
  auto data = std::make_unique<FramePrintData>(FramePrintData{&shell, std::move(label)});
  g_signal_connect_data(
      content_manager, signal.c_str(), G_CALLBACK(on_frame_print), data.release(),
      [](gpointer released, GClosure*) {
        std::unique_ptr<FramePrintData>(static_cast<FramePrintData*>(released));
      },
      GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_in_world(
      content_manager, std::string(kFramePrintHandler).c_str(), world.c_str());
}

}  // namespace kavru::gtk
