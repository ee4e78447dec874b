#pragma once
// The command groups of the counter's other devices: the scale's weight,
// the pole display's two lines, and bytes to any named device (whose
// answers come back as the "device" event). Each exists only in a build
// whose shop settings name such a device.
#include <memory>
#include <string_view>
#include <vector>

#include "bridge/groups/command_groups.h"
#include "bridge/groups/shop_devices.h"
#include "common/result.h"
#include "config/app_config.h"
#include "config/capability_table.h"

namespace kavru {

inline constexpr std::string_view kDeviceCommands[] = {
    "plugin:scale|read", "plugin:pole_display|show", "plugin:pole_display|clear",
    "plugin:device|write", "plugin:device|list"};

// Grants the device commands of the devices the shop names, and listening
// for their events, to the pages of the POS application's origin in the
// main window's web view; nothing in a build without devices.
Result<void> add_device_grants(CapabilityTable& table, const AppConfig& config);

// The groups for the devices `devices` has, in registration order.
std::vector<std::unique_ptr<CommandGroup>> make_device_groups(std::shared_ptr<ShopDevices> devices);

}  // namespace kavru
