#pragma once
// Everything the bridge keeps for the whole run: the invoke key, the guarded
// capability table, the command groups, channel data and event listeners.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "shell/admission.h"
#include "shell/channel_group.h"
#include "shell/command_groups.h"
#include "shell/event_group.h"

namespace kavru {

class BridgeRuntime {
 public:
  // `local_scheme` is the local content scheme; its host is "localhost".
  BridgeRuntime(std::string invoke_key, const CapabilityTable& table, std::string local_scheme);
  BridgeRuntime(const BridgeRuntime&) = delete;
  BridgeRuntime& operator=(const BridgeRuntime&) = delete;

  CommandGroupRegistry& groups() { return groups_; }
  const CommandGroupRegistry& groups() const { return groups_; }
  const std::shared_ptr<ChannelStore>& channels() const { return channels_; }
  const std::shared_ptr<EventListeners>& listeners() const { return listeners_; }

  // The state admission reads for the window `label` (created on first use).
  WindowState& window_state(const std::string& label);

  void admit(std::string_view webview_label, const std::string& window_label,
             BridgeRequest request, ReplySink reply);

 private:
  CustomSchemeRegistry custom_schemes_;
  OriginPolicy origins_;
  GuardedCapabilityTable capabilities_;
  CommandGroupRegistry groups_;
  AdmissionEnv env_;
  std::shared_ptr<ChannelStore> channels_ = std::make_shared<ChannelStore>();
  std::shared_ptr<EventListeners> listeners_ = std::make_shared<EventListeners>();
  std::mutex windows_mutex_;
  std::map<std::string, std::unique_ptr<WindowState>> windows_;
};

}  // namespace kavru
