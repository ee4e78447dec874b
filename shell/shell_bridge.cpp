/*
 * Connects web views to the command runtime. Channel messages and endpoint requests are each
 * parsed, shown to the test observer if there is one, and passed to admission with a sink that
 * sends the reply back the way it came: as a script for the channel, as a scheme response for the
 * endpoint. Window events go the other way, out to the page listeners.
 */
#include "shell/shell_bridge.h"

#include "local_content/serve_local_request.h"
#include "page_scripts/bridge_names.h"
#include "page_scripts/page_scripts.h"
#include "shell/channel_group.h"
#include "shell/channel_message.h"
#include "shell/event_group.h"
#include "shell/window_groups.h"

namespace kavru {

namespace {

// The pointer refers into `config` and is null for a label that the configuration does not list.
const WindowConfig* window_config(const AppConfig& config, std::string_view label) {
  for (const auto& entry : config.windows) {
    if (entry.label == label) return &entry;
  }
  return nullptr;
}

// Raw bytes become an array of numbers, so the bytes 0x00 0xFF are reported as [0, 255]. Going
// through unsigned char keeps high bytes from turning negative.
nlohmann::json body_for_report(const BridgeBody& body) {
  const auto* bytes = std::get_if<RawBytes>(&body);
  if (!bytes) return std::get<nlohmann::json>(body);
  nlohmann::json out = nlohmann::json::array();
  for (unsigned char byte : bytes->bytes) out.push_back(byte);
  return out;
}

}  // namespace

Result<std::unique_ptr<ShellBridge>> ShellBridge::create(const ShellStart& start,
                                                         WindowHost& host) {
  // The constructor cannot return an error, so registration is a second step, and a failure there
  // destroys the bridge before a caller sees it. The constructor is private, which rules out
  // make_unique.
  std::unique_ptr<ShellBridge> bridge(new ShellBridge(start, host));
  if (auto registered = bridge->register_command_groups(); !registered) return registered.error();
  return bridge;
}

ShellBridge::ShellBridge(const ShellStart& start, WindowHost& host)
    : context_(start.context),
      transport_script_(start.transport_script),
      test_observer_(start.test_observer),
      host_(host),
      runtime_(start.invoke_key, start.context->capabilities, std::string(kLocalSchemeName)) {}

Result<void> ShellBridge::register_command_groups() {
  // Captures the bridge's own address, which stays valid because the bridge lives on the heap and
  // can be neither copied nor moved.
  PageScriptRunner run = [this](std::string_view label, std::string script) {
    host_.run_script(label, std::move(script));
  };
  std::unique_ptr<CommandGroup> in_order[] = {
      make_group_without_commands("path", path_group_script()),
      make_event_group(runtime_.listeners(), std::move(run)),
      make_window_group(host_),
      make_webview_group(host_),
      make_group_without_commands("app"),
      make_group_without_commands("resources"),
      make_group_without_commands("image"),
      make_group_without_commands("menu"),
      make_channel_group(runtime_.channels()),
  };
  auto& groups = runtime_.groups();
  // All groups are added before the first is initialised, and the first refusal ends the build.
  for (auto& group : in_order) {
    if (auto added = groups.add(std::move(group)); !added) return added;
  }
  return groups.initialise_all(context_->config->command_group_settings);
}

std::vector<std::string> ShellBridge::page_scripts(std::string_view label) const {
  const WindowConfig* config = window_config(*context_->config, label);
  PageScriptOptions options;
  options.transport_script = transport_script_;
  options.window_label = label;
  options.webview_label = label;
  options.freeze_prototype = context_->config->security.freeze_prototype;
  // A label without a configuration entry gets its scripts with the zoom hotkeys off.
  options.zoom_hotkeys_enabled = config && config->zoom_hotkeys_enabled;
  options.group_scripts = runtime_.groups().page_scripts();

  std::vector<std::string> out{message_channel_shim_script()};
  for (auto& script : build_page_scripts(options)) out.push_back(std::move(script.source));
  return out;
}

void ShellBridge::receive_channel_message(std::string_view label, std::string_view text,
                                          std::string_view page_url) {
  auto parsed = parse_channel_message(text, page_url);
  // Without a parsed request there are no callback ids to answer to, so the error goes to the
  // page's console.
  if (!parsed) return host_.run_script(label, console_error_script(parsed.error().message));
  auto& request = *parsed;
  if (test_observer_) {
    // The text is parsed a second time only to show the observer its `options`; without an
    // observer this cost is skipped.
    auto message = nlohmann::json::parse(text, nullptr, false);
    report_invocation("channel", request, message.value("options", nlohmann::json()));
  }
  // The label and both ids are copied because the sink may run after this call has returned, when
  // the view behind `label` may be gone and `request` has been moved into admission.
  ReplySink reply = [this, label = std::string(label), callback = request.callback_id,
                     error = request.error_id](BridgeReply outcome) {
    host_.run_script(label, channel_reply_script(callback, error, outcome));
  };
  runtime_.admit(label, std::string(label), std::move(request), std::move(reply));
}

void ShellBridge::receive_endpoint_request(std::string_view label, BridgeHttpRequest http,
                                           std::function<void(SchemeResponse)> answer) {
  // Set before parsing, because the parser is given nothing but this struct.
  http.webview_present = host_.has_webview(label);
  auto parsed = parse_bridge_request(http);
  // Answers directly, which has to happen before `answer` is moved into the sink below.
  if (!parsed) return answer(response_for_parse_failure(parsed.error().message));
  auto& request = *parsed;
  report_invocation("endpoint", request, nullptr);
  // Replies come on the main thread; an invocation refused for its invoke key
  // drops this sink unanswered.
  ReplySink reply = [answer = std::move(answer)](BridgeReply outcome) {
    answer(response_for_reply(outcome));
  };
  runtime_.admit(label, std::string(label), std::move(request), std::move(reply));
}

void ShellBridge::raise_window_event(std::string_view label, std::string_view word,
                                     const nlohmann::json& payload) {
  // The observer gets the bare word, such as `resize`, while page listeners get it with the
  // prefix.
  if (test_observer_) test_observer_("window-event", {{"event", word}, {"payload", payload}});
  // Names the window as the event's target; deliver_event receives it by address, so it is a local
  // that lasts for the whole call.
  nlohmann::json target = {{"kind", "Window"}, {"label", label}};
  deliver_event(
      *runtime_.listeners(),
      [this](std::string_view webview, std::string script) {
        host_.run_script(webview, std::move(script));
      },
      std::string(kEventPrefix) + std::string(word), payload, &target);
}

// Test builds see every invocation that reaches admission, without its
// invoke key: `via` is "endpoint" or "channel", `options` what the message
// carried beside the payload (null when unknown).
void ShellBridge::report_invocation(std::string_view via, const BridgeRequest& request,
                                    const nlohmann::json& options) const {
  if (!test_observer_) return;
  const std::string* content_type = request.headers.find("Content-Type");
  test_observer_("invocation",
                 {{"via", via},
                  {"command", request.command},
                  {"content_type", content_type ? nlohmann::json(*content_type) : nullptr},
                  {"body_kind", std::holds_alternative<RawBytes>(request.body) ? "bytes" : "json"},
                  {"body", body_for_report(request.body)},
                  {"options", options}});
}

}  // namespace kavru
