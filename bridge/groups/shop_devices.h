#pragma once
// The counter's other devices as the device command groups and events share
// them: the scale, the pole display, the serial scanner and any named
// device of the shop settings, reached through the device port. What each
// device sends by itself (a scan, a terminal's answer) reaches the page as
// an event; what became of each device is kept for the list command and
// the journal.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/groups/command_groups.h"
#include "devices/device_port.h"
#include "devices/line_splitter.h"
#include "shop/shop_settings.h"

namespace kavru {

// The events the devices raise: a scanned code, and bytes a named device sent.
inline constexpr std::string_view kScannerEvent = "scanner";
inline constexpr std::string_view kDeviceEvent = "device";

class ShopDevices : public std::enable_shared_from_this<ShopDevices> {
 public:
  // Raises an event to the page listeners: the event's name and payload.
  using RaiseEvent = std::function<void(std::string_view event, const nlohmann::json& payload)>;

  ShopDevices(devices::DevicePort& port, const shop::ShopSettings& settings, RaiseEvent raise);

  // Starts reading the scanner and the named devices, for the rest of the run.
  void start();

  bool has_any() const;
  const std::optional<shop::ScaleSetting>& scale() const { return scale_; }
  const std::optional<shop::PoleDisplaySetting>& pole_display() const { return pole_display_; }
  const devices::DeviceLine* device(std::string_view name) const;

  // The page's commands: each replies once.
  void read_scale(ReplySink reply);
  void show_on_pole(const std::vector<std::string>& lines, ReplySink reply);
  void clear_pole(ReplySink reply);
  void write_to_device(const devices::DeviceLine& line, std::string bytes, ReplySink reply);
  // Every device with its state: {name, kind, present, answering, last_error}.
  nlohmann::json list() const;

 private:
  struct State {
    std::string kind;  // "scale", "pole-display", "scanner", "device"
    bool present = true;
    std::optional<bool> answering;  // unknown until it was asked
    std::string last_error;
  };
  void write(const devices::DeviceLine& line, std::string bytes, ReplySink reply);
  void noted(const std::string& name, const Result<void>& outcome, bool asked);
  void presence(const std::string& name, devices::Presence presence, const std::string& reason);

  devices::DevicePort& port_;
  std::optional<shop::ScaleSetting> scale_;
  std::optional<shop::PoleDisplaySetting> pole_display_;
  std::optional<devices::DeviceLine> scanner_;
  std::vector<devices::DeviceLine> devices_;
  RaiseEvent raise_;
  devices::LineSplitter scans_;
  std::map<std::string, State, std::less<>> states_;
};

}  // namespace kavru
