#pragma once
// The permission vocabulary as compact literal data: for every command group
// its commands (in key order) and the commands its default bundle allows (in
// bundle order). The capability table is assembled from this.
#include <span>
#include <string_view>

namespace kavru {

struct GroupPermissionData {
  std::string_view key;                            // "core:window"
  std::span<const std::string_view> commands;      // key order
  std::span<const std::string_view> default_allow;  // bundle order, command names
};

// The nine command groups, in byte order of their keys.
std::span<const GroupPermissionData> command_group_permissions();

// The umbrella group's key and its default bundle (qualified bundle names).
inline constexpr std::string_view kUmbrellaGroupKey = "core";
std::span<const std::string_view> umbrella_default_bundle();

}  // namespace kavru
