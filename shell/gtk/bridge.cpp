/*
 * Connects a window's web view to the command groups that answer its page. register_command_groups
 * has to run first, because it makes the runtime in shell.bridge that the later steps share;
 * register_channel_group then adds the last group and initialises them all. install_bridge runs
 * once the groups are known and puts their page scripts, the endpoint and the message channel into
 * the web view. Traffic towards the page goes through page_script_runner, which looks the window
 * up by label at the moment of use, so a script for a window that is gone is dropped.
 */
#include "shell/gtk/bridge.h"

#include "page_scripts/bridge_names.h"
#include "page_scripts/page_scripts.h"
#include "shell/gtk/bridge_internal.h"
#include "shell/gtk/local_scheme.h"
#include "shell/gtk/main_window.h"

namespace kavru::gtk {

namespace {

void add_top_frame_script(WebKitUserContentManager* content_manager, const std::string& source) {
  // The two null lists leave the script unrestricted by page address. Document start means it runs
  // before the page's own scripts, and frames inside the page do not get it.
  WebKitUserScript* script = webkit_user_script_new(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_manager, script);
  // The content manager holds its own reference by now, so this gives up just the one from
  // webkit_user_script_new.
  webkit_user_script_unref(script);
}

// The result points into the configuration's window list and is not owned by the caller. If two
// entries share a label, the first one is returned.
const WindowConfig* window_config(const ShellState& shell, std::string_view label) {
  for (const auto& entry : shell.start.context->config->windows) {
    if (entry.label == label) return &entry;
  }
  return nullptr;
}

}  // namespace

// A window that has no web view counts as not found, so callers may use web_view() on the result
// without a further check.
MainWindow* find_window(ShellState& shell, std::string_view label) {
  MainWindow* window = shell.main_window.get();
  if (!window || window->label() != label || !window->web_view()) return nullptr;
  return window;
}

void report_invocation_to_test(ShellState& shell, std::string_view via,
                               const BridgeRequest& request, const nlohmann::json& options) {
  const auto& observe = shell.start.test_observer;
  if (!observe) return;
  nlohmann::json body;
  if (const auto* bytes = std::get_if<RawBytes>(&request.body)) {
    body = nlohmann::json::array();
    // Going through unsigned char keeps the numbers between 0 and 255: the bytes 01 FF are
    // reported as [1, 255], not [1, -1].
    for (unsigned char byte : bytes->bytes) body.push_back(byte);
  } else {
    body = std::get<nlohmann::json>(request.body);
  }
  const std::string* content_type = request.headers.find("Content-Type");
  observe("invocation",
          {{"via", via},
           {"command", request.command},
           {"content_type", content_type ? nlohmann::json(*content_type) : nullptr},
           {"body_kind", std::holds_alternative<RawBytes>(request.body) ? "bytes" : "json"},
           {"body", body},
           {"options", options}});
}

// The returned function keeps a reference to `shell`, which must therefore outlive every holder of
// it, the event group included.
PageScriptRunner page_script_runner(ShellState& shell) {
  return [&shell](std::string_view label, std::string script) {
    if (MainWindow* window = find_window(shell, label)) window->evaluate_script(std::move(script));
  };
}

Result<void> register_command_groups(ShellState& shell) {
  shell.bridge = std::make_shared<BridgeRuntime>(
      shell.start.invoke_key, shell.start.context->capabilities, kLocalScheme);
  auto& groups = shell.bridge->groups();
  // A plain array, because the elements of an initializer list are const and the unique pointers
  // could not be moved out of it.
  std::unique_ptr<CommandGroup> in_order[] = {
      make_group_without_commands("path", path_group_script()),
      make_event_group(shell.bridge->listeners(), page_script_runner(shell)),
      make_window_group(shell),
      make_webview_group(shell),
      make_group_without_commands("app"),
      make_group_without_commands("resources"),
      make_group_without_commands("image"),
      make_group_without_commands("menu"),
  };
  for (auto& group : in_order) {
    if (auto added = groups.add(std::move(group)); !added) return added;
  }
  return {};
}

// Initialisation comes after the last add, so that the channel group is covered by it too. Calling
// this before register_command_groups gives an error.
Result<void> register_channel_group(ShellState& shell) {
  if (!shell.bridge) return Error{"the command groups are not registered"};
  auto& groups = shell.bridge->groups();
  if (auto added = groups.add(make_channel_group(shell.bridge->channels())); !added) return added;
  return groups.initialise_all(shell.start.context->config->command_group_settings);
}

void install_bridge(MainWindow& window, WebKitWebContext* web_context,
                    WebKitUserContentManager* content_manager) {
  ShellState& shell = window.shell();
  const WindowConfig* config = window_config(shell, window.label());
  PageScriptOptions options;
  options.transport_script = shell.start.transport_script;
  options.window_label = window.label();
  options.webview_label = window.label();
  options.freeze_prototype = shell.start.context->config->security.freeze_prototype;
  // A label without a configuration entry gets no zoom hotkeys.
  options.zoom_hotkeys_enabled = config && config->zoom_hotkeys_enabled;
  if (shell.bridge) options.group_scripts = shell.bridge->groups().page_scripts();

  // The shim is added ahead of the page scripts, and those keep the order in which
  // build_page_scripts returns them.
  add_top_frame_script(content_manager, message_channel_shim_script());
  for (const auto& script : build_page_scripts(options)) {
    add_top_frame_script(content_manager, script.source);
  }
  install_ipc_scheme(shell, web_context, window.label());
  install_message_channel(shell, content_manager, window.label());
}

void emit_window_event(MainWindow& window, std::string_view event_word,
                       const nlohmann::json& payload) {
  ShellState& shell = window.shell();
  if (!shell.bridge) return;
  nlohmann::json target = {{"kind", "Window"}, {"label", window.label()}};
  deliver_event(*shell.bridge->listeners(), page_script_runner(shell),
                std::string(kEventPrefix) + std::string(event_word), payload, &target);
}

}  // namespace kavru::gtk
