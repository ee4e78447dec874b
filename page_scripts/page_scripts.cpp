/*
 * Builds the scripts run in web views by filling values into the templates of page_script_sources.
 * Placeholders named __TEMPLATE_ take a value written as a script expression, mainly by
 * js_json_parse_expression, while __RAW_ ones take script source as it stands; fill_template
 * replaces both kinds alike. The result of build_transport_script travels in the options to
 * build_page_scripts, so it has to be made before the list. No state is kept between calls.
 */
#include "page_scripts/page_scripts.h"

#include "page_script_sources.h"
#include "page_scripts/bridge_names.h"

namespace kavru {

namespace src = page_script_sources;

namespace {

// The function scope keeps the script's own declarations out of the global scope, so two groups
// may use the same names. The closing brace follows on the same line, so a script ending in a //
// comment needs a line break after it.
std::string wrapped_group_script(std::string_view script) {
  return fill_template("(function () { __RAW_script__ })();",
                       {{"__RAW_script__", std::string(script)}});
}

}  // namespace

std::string js_json_parse_expression(const nlohmann::json& value) {
  // Invalid UTF-8 would make dump() throw; page script gets U+FFFD instead.
  std::string json_text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out = "JSON.parse('";
  for (char c : json_text) {
    // The script engine undoes one level of escapes before JSON.parse sees the text, so the JSON's
    // own backslashes are doubled: a line break, written \n in JSON, goes out as \\n. Left single,
    // it would reach JSON.parse as a raw line break, which is refused; a bare single quote would
    // end the literal early.
    if (c == '\\' || c == '\'') out.push_back('\\');
    out.push_back(c);
  }
  out += "')";
  return out;
}

std::string fill_template(std::string_view text,
                          const std::vector<std::pair<std::string_view, std::string>>& fills) {
  std::string out(text);
  // Fills run in list order over the text so far, so a later placeholder is also replaced inside
  // what an earlier fill put in.
  for (const auto& [placeholder, value] : fills) {
    std::string next;
    std::size_t from = 0;
    for (auto at = out.find(placeholder); at != std::string::npos;
         at = out.find(placeholder, from)) {
      next.append(out, from, at - from);
      next += value;
      // The search resumes behind the placeholder in the old text, so a value that contains its
      // own placeholder is not expanded again. An empty placeholder must not be passed: the search
      // would never advance.
      from = at + placeholder.size();
    }
    next.append(out, from);
    out = std::move(next);
  }
  return out;
}

std::string build_transport_script(std::string_view invoke_key) {
  return fill_template(
      src::transport(),
      {{"__RAW_process_ipc_message_fn__", std::string(src::process_ipc_message())},
       {"__TEMPLATE_os_name__", js_json_parse_expression(kOsName)},
       {"__TEMPLATE_fetch_channel_data_command__", js_json_parse_expression(kChannelFetchCommand)},
       {"__TEMPLATE_invoke_key__", js_json_parse_expression(invoke_key)}});
}

std::string message_channel_shim_script() { return std::string(src::message_channel_shim()); }

std::vector<PageScript> build_page_scripts(const PageScriptOptions& options) {
  std::vector<PageScript> scripts;
  scripts.push_back({std::string(src::marker())});
  scripts.push_back({options.transport_script});
  // A JSON string is already a valid script literal, so the labels need no JSON.parse. This dump()
  // is the strict form: it throws on a label that is not valid UTF-8.
  scripts.push_back({fill_template(
      src::metadata(),
      {{"__TEMPLATE_window_label__", nlohmann::json(options.window_label).dump()},
       {"__TEMPLATE_webview_label__", nlohmann::json(options.webview_label).dump()}})});
  // Filled on its own first, so that the init script receives it as finished source.
  std::string pattern = fill_template(
      src::pattern(), {{"__TEMPLATE_pattern__", js_json_parse_expression("brownfield")}});
  scripts.push_back({fill_template(
      src::init(),
      {{"__RAW_freeze_prototype__",
        options.freeze_prototype ? std::string(src::freeze_prototype()) : std::string()},
       {"__RAW_pattern_script__", pattern},
       {"__RAW_ipc_script__", std::string(src::ipc())},
       {"__RAW_core_script__", std::string(src::core())},
       {"__RAW_event_script__", std::string(src::event())}})});
  for (const auto& group_script : options.group_scripts) {
    scripts.push_back({wrapped_group_script(group_script)});
  }
  if (options.zoom_hotkeys_enabled) {
    scripts.push_back({fill_template(
        src::zoom(), {{"__TEMPLATE_os_name__", js_json_parse_expression(kOsName)}})});
  }
  return scripts;
}

std::string path_group_script() {
  return fill_template(src::path(), {{"__TEMPLATE_sep__", js_json_parse_expression("/")},
                                     {"__TEMPLATE_delimiter__", js_json_parse_expression(":")}});
}

std::string event_group_script() { return std::string(src::event_plugin()); }

std::string window_group_script() {
  return fill_template(src::window_drag(),
                       {{"__TEMPLATE_os_name__", js_json_parse_expression(kOsName)}});
}

std::string webview_group_script(PrintForm form) {
  if (form == PrintForm::dialog) return std::string(src::webview_print());
  // The frame relay embeds the same document_copy source, so a change to it affects both ways of
  // printing.
  return fill_template(src::webview_print_copy(),
                       {{"__RAW_document_copy__", std::string(src::document_copy())}});
}

std::string_view frame_print_script() { return src::frame_print(); }

std::string frame_print_relay_script() {
  return fill_template(src::frame_print_relay(),
                       {{"__RAW_document_copy__", std::string(src::document_copy())}});
}

std::string listener_registration_script(std::string_view event, std::uint32_t listener_id,
                                         const nlohmann::json& target, std::uint32_t handler_id) {
  return fill_template(src::listen_registration(),
                       {{"__TEMPLATE_event__", js_json_parse_expression(event)},
                        {"__TEMPLATE_listener_id__", js_json_parse_expression(listener_id)},
                        {"__TEMPLATE_target__", js_json_parse_expression(target)},
                        {"__TEMPLATE_handler_id__", js_json_parse_expression(handler_id)}});
}

std::string listener_removal_script(std::string_view event, std::uint32_t listener_id) {
  return fill_template(src::unlisten(),
                       {{"__TEMPLATE_event__", js_json_parse_expression(event)},
                        {"__TEMPLATE_listener_id__", js_json_parse_expression(listener_id)}});
}

std::string event_delivery_script(std::string_view event, const nlohmann::json& payload,
                                  const std::vector<std::uint32_t>& listener_ids) {
  // The ids become a JSON array: 3 and 7 give JSON.parse('[3,7]'), and an empty list gives
  // JSON.parse('[]').
  return fill_template(src::event_delivery(),
                       {{"__TEMPLATE_event__", js_json_parse_expression(event)},
                        {"__TEMPLATE_payload__", js_json_parse_expression(payload)},
                        {"__TEMPLATE_ids__", js_json_parse_expression(listener_ids)}});
}

std::string_view side_button_event_script() { return src::side_button_event(); }

std::string_view offline_without_button_style() { return src::offline_without_button(); }

std::string_view file_input_hint_script() { return src::file_input_hint(); }

std::string_view receipt_height_script() { return src::receipt_height(); }

}  // namespace kavru
