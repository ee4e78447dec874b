#pragma once
// The page initialisation scripts, compiled in from the .js files in js/,
// and the filling of their placeholders.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavru {

// A script expression that yields `value`: JSON.parse of a single-quoted
// string holding its JSON text, with backslashes and single quotes escaped.
std::string js_json_parse_expression(const nlohmann::json& value);

// Replaces every occurrence of each placeholder by its text.
std::string fill_template(std::string_view text,
                          const std::vector<std::pair<std::string_view, std::string>>& fills);

// The transport script with the invoke key, the OS name and the channel-fetch
// command filled in. Made once at start-up.
std::string build_transport_script(std::string_view invoke_key);

struct PageScript {
  std::string source;
  bool main_frame_only = true;
};

// What the script list of one web view depends on.
struct PageScriptOptions {
  std::string transport_script;
  std::string window_label;
  std::string webview_label;
  bool freeze_prototype = false;
  bool zoom_hotkeys_enabled = false;
  std::vector<std::string> group_scripts;  // in group registration order
};

// The message-channel shim the web view installs ahead of the list.
std::string message_channel_shim_script();

// The list run at document start in every top-level document, in order.
std::vector<PageScript> build_page_scripts(const PageScriptOptions& options);

// The scripts the built-in command groups carry.
std::string path_group_script();
std::string event_group_script();
std::string window_group_script();
// With `PrintForm::copy` (a build that prints without a dialog), print()
// copies the document within the call and hands the copy to the command.
enum class PrintForm { dialog, copy };
std::string webview_group_script(PrintForm form = PrintForm::dialog);

// Scripts the native side runs in a page for events.
std::string listener_registration_script(std::string_view event, std::uint32_t listener_id,
                                         const nlohmann::json& target, std::uint32_t handler_id);
std::string listener_removal_script(std::string_view event, std::uint32_t listener_id);
std::string event_delivery_script(std::string_view event, const nlohmann::json& payload,
                                  const std::vector<std::uint32_t>& listener_ids);

// Scripts of the window's own behaviours. Nothing is filled into them: values
// reach them as arguments, or they post what they find to a handler.

// The body of a function called with `detail`, the JSON text of one side-button
// press or release, that dispatches it as a mouse event at the pointer.
std::string_view side_button_event_script();

// Run at document start in the top frame: tells the `kFileInputHandler`
// handler whether the file input being clicked asks for "folders" or "files".
std::string_view file_input_hint_script();

// The body of a function called with `width` (CSS px) that returns the
// document's height laid out that wide under its print style rules: what a
// receipt printed on one strip needs.
std::string_view receipt_height_script();

// The two scripts of a frame's print() in a build that prints without a
// dialog, both run at document start in every frame: the page world's
// print() of an inner frame, and the relay in the program's own world that
// copies the frame and posts it to `kFramePrintHandler`.
std::string_view frame_print_script();
std::string frame_print_relay_script();

// A user style sheet for the program's offline page where nobody is meant to
// press its retry button: it hides the button.
std::string_view offline_without_button_style();

}  // namespace kavru
