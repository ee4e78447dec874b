/*
 * Brings invocations from the message channel, the endpoint and an inner frame's print() to one
 * admission, and takes replies and events back to the page. Each entrance parses its input,
 * reports it to the observer, wraps its way of answering in a ReplySink and calls admit(). The
 * endpoint and the channel also share a ResendGuard: the first records invocations, the second
 * joins resends to them. create() registers the groups before handing out the bridge, because the
 * page scripts come from that registry. document_started() drops what belonged to the previous
 * page.
 */
#include "bridge/shell_bridge.h"

#include <cstdio>

#include "bridge/channel_message.h"
#include "bridge/groups/receipt_group.h"
#include "bridge/groups/till_group.h"
#include "bridge/groups/window_groups.h"
#include "common/constant_time.h"
#include "config/diagnostics_setting.h"
#include "bridge/frame_print.h"
#include "bridge/groups/device_groups.h"
#include "bridge/groups/diagnostics_group.h"
#include "bridge/groups/printer_group.h"
#include "bridge/groups/receipt_group.h"
#include "page_scripts/bridge_names.h"
#include "page_scripts/page_scripts.h"
#include "url/origin.h"

namespace kavru {

namespace {

// Null when no window has the label; the first match wins. The pointer leads into `config` and is
// good only as long as that is.
const WindowConfig* window_config(const AppConfig& config, std::string_view label) {
  for (const auto& entry : config.windows) {
    if (entry.label == label) return &entry;
  }
  return nullptr;
}

void write_stderr_line(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// The policy keeps the pointer, not a copy, so the registry must outlive it. If the local origin
// did not parse, base_url would keep its default.
OriginPolicy local_origin_policy(const CustomSchemeRegistry* custom) {
  OriginPolicy policy;
  policy.local_scheme = std::string(url::kLocalScheme);
  policy.local_host = std::string(url::kLocalHost);
  // The configured front end is a folder, so the base URL is the local origin.
  if (auto base = url::parse_absolute_url(url::kLocalOrigin)) policy.base_url = *base;
  policy.custom_schemes = custom;
  return policy;
}

// Raw bytes become an array of numbers: 0x41 0xFF is reported as [65, 255]. The unsigned loop
// variable keeps bytes above 127 from turning negative.
nlohmann::json body_for_report(const BridgeBody& body) {
  const auto* bytes = std::get_if<RawBytes>(&body);
  if (!bytes) return std::get<nlohmann::json>(body);
  nlohmann::json out = nlohmann::json::array();
  for (unsigned char byte : bytes->bytes) out.push_back(byte);
  return out;
}

}  // namespace

Result<std::unique_ptr<ShellBridge>> ShellBridge::create(BridgeSettings settings,
                                                         WindowHost& host,
                                                         printing::PrinterPort& printers,
                                                         devices::DevicePort* devices) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<ShellBridge> bridge(new ShellBridge(std::move(settings), host, printers, devices));
  if (auto registered = bridge->register_command_groups(); !registered) return registered.error();
  // Devices start last, when the groups are registered and initialised. A failed registration
  // returns above, destroying the bridge with no device started.
  if (bridge->devices_) bridge->devices_->start();
  return bridge;
}

// Members are initialised in the order the header declares them, and this list relies on it:
// origins_ takes the address of custom_schemes_, and admission_ is built from settings_, origins_,
// capabilities_ and groups_. Keep those ahead of it when moving members. groups_ is still empty
// here; register_command_groups() fills it.
ShellBridge::ShellBridge(BridgeSettings settings, WindowHost& host,
                         printing::PrinterPort& printers, devices::DevicePort* devices)
    : settings_(std::move(settings)),
      host_(host),
      printers_(printers),
      devices_port_(devices),
      origins_(local_origin_policy(&custom_schemes_)),
      capabilities_{{}, settings_.capabilities},
      admission_{settings_.invoke_key, origins_, capabilities_, groups_, write_stderr_line} {}

// The mutex guards the map, not the state's own fields. The reference stays good after the lock is
// released because each state is a separate heap object and no method of the bridge erases one.
WindowState& ShellBridge::window_state(const std::string& label) {
  std::lock_guard lock(windows_mutex_);
  auto& state = windows_[label];
  if (!state) {
    state = std::make_unique<WindowState>();
    state->label = label;
  }
  return *state;
}

// A web view's window carries the same label in this program.
void ShellBridge::admit(std::string_view label, BridgeRequest request, ReplySink reply) {
  admit_invocation(admission_, label, window_state(std::string(label)), std::move(request),
                   std::move(reply));
}

Result<void> ShellBridge::register_command_groups() {
  PageScriptRunner run = [this](std::string_view label, std::string script) {
    host_.run_script(label, std::move(script));
  };
  auto settings = read_shop_settings(*settings_.config);
  if (!settings) return settings.error();
  const bool has_printers = !settings->printers.empty();
  auto shop = std::make_shared<ShopPrinters>(printers_, settings->printers);
  // Null when the settings name no receipt printer. This one pointer decides whether print is
  // silent, whether frames get print scripts and whether the receipt group exists.
  const printing::PrinterTarget* receipt = shop->find(kReceiptPrinter);
  prints_silently_ = receipt != nullptr;
  // Groups without commands are registered too: see make_group_without_commands.
  std::unique_ptr<CommandGroup> in_order[] = {
      make_group_without_commands("path", path_group_script()),
      make_event_group(listeners_, std::move(run)),
      make_window_group(host_),
      make_webview_group(host_, receipt ? std::optional<SilentPrint>(SilentPrint{shop, receipt})
                                        : std::nullopt),
      make_group_without_commands("app"),
      make_group_without_commands("resources"),
      make_group_without_commands("image"),
      make_group_without_commands("menu"),
      make_channel_group(channels_),
  };
  // The first failure ends registration with the earlier groups already added; create() then
  // discards the whole bridge.
  for (auto& group : in_order) {
    if (auto added = groups_.add(std::move(group)); !added) return added;
  }
  // Only a build with printers has the printer group, and one with a
  // receipt printer the receipt group.
  if (has_printers) {
    if (auto added = groups_.add(make_printer_group(shop)); !added) return added;
  }
  if (receipt) {
    if (auto added = groups_.add(make_receipt_group(shop)); !added) return added;
  }
  // And one whose shop settings name devices, the device groups.
  auto raise = [this](std::string_view event, const nlohmann::json& payload) {
    // The null target names no window, unlike raise_window_event(), which passes one.
    deliver_event(*listeners_,
                  [this](std::string_view label, std::string script) {
                    host_.run_script(label, std::move(script));
                  },
                  event, payload, nullptr);
  };
  // With a port, the devices object is made even if the settings name no device. Without one, a
  // single named device is enough to fail the start.
  if (devices_port_) {
    devices_ = std::make_shared<ShopDevices>(*devices_port_, *settings, std::move(raise));
  } else if (settings->scale || settings->pole_display || settings->scanner ||
             !settings->devices.empty()) {
    return Error{"the shop's devices: this program has no way to reach them"};
  }
  if (devices_) {
    for (auto& group : make_device_groups(devices_)) {
      if (auto added = groups_.add(std::move(group)); !added) return added;
    }
  }
  // A fleet's till (or one its settings name) tells the page which it is.
  if (has_till_group(*settings_.config)) {
    auto added = groups_.add(
        make_till_group(settings->till, settings_.config->identity.version, sale_));
    if (!added) return added;
  }
  // A shop's build has the staff diagnostics page, and its one command.
  if (diagnostics_of(*settings_.config) == Diagnostics::present) {
    // This must come after devices_ is set above: the group gets the pointer as it is now, and
    // null in a program without a device port.
    auto added = groups_.add(make_diagnostics_group(
        {settings_.config, *settings, printers_, devices_, settings_.recent_errors, host_}));
    if (!added) return added;
  }
  // Runs after the last add, so that the optional groups are initialised with their settings too.
  return groups_.initialise_all(settings_.config->command_group_settings);
}

std::vector<std::string> ShellBridge::page_scripts(std::string_view label) const {
  const WindowConfig* config = window_config(*settings_.config, label);
  PageScriptOptions options;
  options.transport_script = settings_.transport_script;
  options.window_label = label;
  options.webview_label = label;
  options.freeze_prototype = settings_.config->security.freeze_prototype;
  // A label the configuration lacks is no error here: its web view just gets no zoom hotkeys.
  options.zoom_hotkeys_enabled = config && config->zoom_hotkeys_enabled;
  options.group_scripts = groups_.page_scripts();

  std::vector<std::string> out{message_channel_shim_script()};
  for (auto& script : build_page_scripts(options)) out.push_back(std::move(script.source));
  return out;
}

void ShellBridge::receive_channel_message(std::string_view label, std::string_view text,
                                          std::string_view page_url) {
  auto read = read_channel_message(text, page_url);
  // Without a readable message there are no callback ids, so no promise can be rejected; the page
  // gets a console error instead.
  if (!read) return host_.run_script(label, console_error_script(read.error().message));
  auto& request = read->request;
  // Reported before the resend check, so the observer also sees resends that are then joined.
  report_invocation("channel", request, read->options);
  // The label and both ids are copied into the sink, because the request is moved into admit() and
  // a reply may come after the caller's view has ended.
  ReplySink reply = [this, label = std::string(label), callback = request.callback_id,
                     error = request.error_id](BridgeReply outcome) {
    host_.run_script(label, channel_reply_script(callback, error, outcome));
  };
  // Say the endpoint took a print and the page began to leave: the channel brings the same command
  // and ids again, joined() hands `reply` the first outcome, and one receipt is printed. With a
  // wrong key the guard is not consulted, and the request goes on to admit() like a new one.
  if (constant_time_equals(request.invoke_key, settings_.invoke_key) &&
      resends_.joined(label, request, reply)) {
    return;
  }
  admit(label, std::move(request), std::move(reply));
}

std::optional<ShellBridge::FramePrintScripts> ShellBridge::frame_print_scripts() const {
  // Set during registration, so the answer holds from the moment create() returns.
  if (!prints_silently_) return std::nullopt;
  return FramePrintScripts{std::string(frame_print_script()), frame_print_relay_script()};
}

void ShellBridge::receive_frame_print(std::string_view label, std::string_view text) {
  auto request = read_frame_print(text);
  // Text that cannot be read is dropped silently: the observer is not told, and the frame expects
  // no answer.
  if (!request) return;
  // The relay runs in the program's own script world, out of the page's
  // reach; the key is the program's to add.
  request->invoke_key = settings_.invoke_key;
  report_invocation("frame", *request, nullptr);
  // The empty sink discards every outcome, refusals included.
  admit(label, std::move(*request), [](const BridgeReply&) {});
}

void ShellBridge::receive_endpoint_request(std::string_view label, BridgeHttpRequest http,
                                           std::function<void(SchemeResponse)> answer) {
  // The parser sees only `http` and has no host to ask, so this is filled in first.
  http.webview_present = host_.has_webview(label);
  auto parsed = parse_bridge_request(http);
  // This has to come before the sink below, which moves `answer` away; from then on only the sink
  // can reply.
  if (!parsed) return answer(response_for_parse_failure(parsed.error().message));
  auto& request = *parsed;
  report_invocation("endpoint", request, nullptr);
  // Replies come on the main thread; an invocation refused for its invoke key
  // drops this sink unanswered.
  ReplySink reply = [answer = std::move(answer)](BridgeReply outcome) {
    answer(response_for_reply(outcome));
  };
  if (constant_time_equals(request.invoke_key, settings_.invoke_key)) {
    // Recorded before admit(), so that a resend arriving while the command still runs finds it.
    // The sink that comes back serves the endpoint and any resend that joins. A request with a
    // wrong key is not recorded and so takes none of the remembered places.
    reply = resends_.taken(label, request, std::move(reply));
  }
  admit(label, std::move(request), std::move(reply));
}

void ShellBridge::document_started(std::string_view label) {
  // Forgetting the old page's invocations keeps the new page's ids from matching one of them. The
  // listeners are removed whether or not there is an observer; only their count is for it.
  resends_.document_started(label);
  const std::size_t dropped = listeners_->remove_webview(label);
  if (settings_.observer) {
    settings_.observer("document-started", {{"label", label}, {"listeners_dropped", dropped}});
  }
}

void ShellBridge::raise_window_event(std::string_view label, std::string_view word,
                                     const nlohmann::json& payload) {
  if (settings_.observer)
    settings_.observer("window-event", {{"event", word}, {"payload", payload}});
  // Limits delivery to listeners of this window.
  nlohmann::json target = {{"kind", "Window"}, {"label", label}};
  deliver_event(
      *listeners_,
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
  // Leaving here spares a run without an observer the copy of the body, which for raw bytes would
  // be one JSON number per byte.
  if (!settings_.observer) return;
  const std::string* content_type = request.headers.find("Content-Type");
  settings_.observer(
      "invocation",
      {{"via", via},
       {"command", request.command},
       {"content_type", content_type ? nlohmann::json(*content_type) : nullptr},
       {"body_kind", std::holds_alternative<RawBytes>(request.body) ? "bytes" : "json"},
       {"body", body_for_report(request.body)},
       {"options", options}});
}

}  // namespace kavru
