#pragma once
// The portable half of the shell's bridge: the built-in command groups in
// their order, the page scripts of each web view, both transports from what a
// platform copied out of its web view to admission and back, and window
// events to page listeners. Windows are reached only through a WindowHost.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/admission/admission.h"
#include "bridge/bridge_endpoint.h"
#include "bridge/bridge_request.h"
#include "bridge/groups/channel_group.h"
#include "bridge/groups/command_groups.h"
#include "bridge/groups/event_group.h"
#include "bridge/groups/recent_errors.h"
#include "bridge/groups/shop_devices.h"
#include "bridge/groups/till_group.h"
#include "bridge/resend_guard.h"
#include "bridge/test_observer.h"
#include "bridge/window_host.h"
#include "devices/device_port.h"
#include "printing/printer_port.h"
#include "common/result.h"
#include "common/scheme_response.h"
#include "config/app_config.h"
#include "config/capability_table.h"

namespace kavru {

// What the bridge is made from: the run's invoke key and transport script,
// the configuration (windows, command-group settings, prototype freezing),
// the capability table, and a test program's observer (none when shipped).
struct BridgeSettings {
  std::string invoke_key;
  std::string transport_script;
  std::shared_ptr<const AppConfig> config;
  CapabilityTable capabilities;
  TestObserver observer;
  // This run's last failures, as the journal got them, for the diagnostics
  // page; none in a build that keeps no journal.
  std::shared_ptr<const RecentErrors> recent_errors;
};

class ShellBridge {
 public:
  // Registers the built-in command groups in their order and initialises
  // each with its settings. The error ends the shell build. `host` and
  // `printers` outlive the bridge.
  // `devices` reaches the counter's other devices; without one, a build
  // whose shop settings name devices fails to start.
  static Result<std::unique_ptr<ShellBridge>> create(BridgeSettings settings, WindowHost& host,
                                                     printing::PrinterPort& printers,
                                                     devices::DevicePort* devices = nullptr);
  ShellBridge(const ShellBridge&) = delete;
  ShellBridge& operator=(const ShellBridge&) = delete;

  // The scripts the web view `label` runs at document start in its top frame,
  // in order: the message-channel shim, then the page initialisation scripts.
  std::vector<std::string> page_scripts(std::string_view label) const;

  // In a build that prints without a dialog, the scripts of an inner frame's
  // print(), run at document start in every frame of every web view (the
  // capability table decides whose prints are printed); none otherwise.
  struct FramePrintScripts {
    std::string page_world;
    std::string relay;  // in kFramePrintWorld
  };
  std::optional<FramePrintScripts> frame_print_scripts() const;

  // An inner frame's print() in the web view `label`, as its relay posted
  // it: admitted as the print command from the frame's own origin. Nothing
  // is answered: a frame's print() returns at once, as a browser's does.
  void receive_frame_print(std::string_view label, std::string_view text);

  // Whether the page says a sale is open (none: it never said).
  std::optional<bool> sale_open() const { return sale_->open; }

  // One message of the message channel of the web view `label`, whose page
  // is at `page_url`. Every outcome reaches the page as a script.
  void receive_channel_message(std::string_view label, std::string_view text,
                               std::string_view page_url);

  // One POST to the bridge endpoint of the web view `label`, its body read in
  // full. `answer` is called at most once: not at all for a wrong invoke key.
  void receive_endpoint_request(std::string_view label, BridgeHttpRequest http,
                                std::function<void(SchemeResponse)> answer);

  // A new document committed in the web view `label`. Page listeners belong
  // to the document that registered them: their records go with it, or a
  // till that navigates all day would deliver every event to the listeners of
  // every page it has shown.
  void document_started(std::string_view label);

  // Delivers a window event (the reserved prefix is added here) to the page
  // listeners of the window `label`; none can register with this program's
  // capability table, so this normally reaches no page.
  void raise_window_event(std::string_view label, std::string_view word,
                          const nlohmann::json& payload);

 private:
  ShellBridge(BridgeSettings settings, WindowHost& host, printing::PrinterPort& printers,
              devices::DevicePort* devices);
  Result<void> register_command_groups();
  // Admission of one parsed invocation from the web view `label`.
  void admit(std::string_view label, BridgeRequest request, ReplySink reply);
  // The state admission reads for the window `label` (made on first use).
  WindowState& window_state(const std::string& label);
  void report_invocation(std::string_view via, const BridgeRequest& request,
                         const nlohmann::json& options) const;

  BridgeSettings settings_;
  WindowHost& host_;
  printing::PrinterPort& printers_;
  devices::DevicePort* devices_port_;
  std::shared_ptr<ShopDevices> devices_;
  std::shared_ptr<SaleState> sale_ = std::make_shared<SaleState>();
  // Whether print() prints on a receipt printer, frames' print() too.
  bool prints_silently_ = false;
  CustomSchemeRegistry custom_schemes_;
  OriginPolicy origins_;
  GuardedCapabilityTable capabilities_;
  CommandGroupRegistry groups_;
  AdmissionEnv admission_;
  std::shared_ptr<ChannelStore> channels_ = std::make_shared<ChannelStore>();
  std::shared_ptr<EventListeners> listeners_ = std::make_shared<EventListeners>();
  std::mutex windows_mutex_;
  std::map<std::string, std::unique_ptr<WindowState>> windows_;
  ResendGuard resends_;
};

}  // namespace kavru
