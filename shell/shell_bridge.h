#pragma once
// The portable half of the shell's bridge: the built-in command groups in
// their order, the page scripts of each web view, both transports from what a
// platform copied out of its web view to admission and back, and window
// events to page listeners. Windows are reached only through a WindowHost.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/scheme_response.h"
#include "shell/bridge_endpoint.h"
#include "shell/bridge_request.h"
#include "shell/bridge_runtime.h"
#include "shell/shell.h"
#include "shell/window_host.h"

namespace kavru {

class ShellBridge {
 public:
  // Registers the built-in command groups (path, event, window, webview,
  // app, resources, image, menu, then channel) and initialises each with its
  // settings. The error ends the shell build. `host` outlives the bridge.
  static Result<std::unique_ptr<ShellBridge>> create(const ShellStart& start, WindowHost& host);
  ShellBridge(const ShellBridge&) = delete;
  ShellBridge& operator=(const ShellBridge&) = delete;

  // The scripts the web view `label` runs at document start in its top frame,
  // in order: the message-channel shim, then the page initialisation scripts.
  std::vector<std::string> page_scripts(std::string_view label) const;

  // One message of the message channel of the web view `label`, whose page
  // is at `page_url`. Every outcome reaches the page as a script.
  void receive_channel_message(std::string_view label, std::string_view text,
                               std::string_view page_url);

  // One POST to the bridge endpoint of the web view `label`, its body read in
  // full. `answer` is called at most once: not at all for a wrong invoke key.
  void receive_endpoint_request(std::string_view label, BridgeHttpRequest http,
                                std::function<void(SchemeResponse)> answer);

  // Delivers a window event (the reserved prefix is added here) to the page
  // listeners of the window `label`; none can register with this program's
  // capability table, so this normally reaches no page.
  void raise_window_event(std::string_view label, std::string_view word,
                          const nlohmann::json& payload);


 private:
  ShellBridge(const ShellStart& start, WindowHost& host);
  Result<void> register_command_groups();
  void report_invocation(std::string_view via, const BridgeRequest& request,
                         const nlohmann::json& options) const;

  std::shared_ptr<const AppContext> context_;
  std::string transport_script_;
  decltype(ShellStart::test_observer) test_observer_;
  WindowHost& host_;
  BridgeRuntime runtime_;
};

}  // namespace kavru
