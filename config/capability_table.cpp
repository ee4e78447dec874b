/*
 * Expands the compact permission lists into the keyed table used for access control. Each command
 * group gets an allow and a deny entry per command plus a default bundle of allow names; the
 * umbrella group gets just a bundle. The allowed and denied grant maps stay empty here, so the
 * result defines names without granting a command.
 */
#include "config/capability_table.h"

#include <string>

#include "config/permissions.h"

namespace kavru {

namespace {

// "set_title" -> "set-title": permission identifiers use hyphens.
std::string hyphenated(std::string_view command) {
  std::string out(command);
  for (char& c : out) {
    if (c == '_') c = '-';
  }
  return out;
}

PermissionGroup command_group(const GroupPermissionData& data) {
  PermissionGroup group;
  group.default_bundle.identifier = "default";
  for (std::string_view command : data.commands) {
    std::string allow = "allow-" + hyphenated(command);
    std::string deny = "deny-" + hyphenated(command);
    // For set_title the key is allow-set-title, while the command inside keeps its underscore.
    group.permissions[allow] = {allow, {std::string(command)}, {}};
    group.permissions[deny] = {deny, {}, {std::string(command)}};
  }
  for (std::string_view command : data.default_allow) {
    group.default_bundle.members.push_back("allow-" + hyphenated(command));
  }
  return group;
}

}  // namespace

CapabilityTable build_capability_table() {
  CapabilityTable table;
  PermissionGroup umbrella;
  umbrella.default_bundle.identifier = "default";
  for (std::string_view member : umbrella_default_bundle()) {
    umbrella.default_bundle.members.emplace_back(member);
  }
  table.permission_groups.emplace(kUmbrellaGroupKey, std::move(umbrella));
  for (const auto& data : command_group_permissions()) {
    table.permission_groups.emplace(data.key, command_group(data));
  }
  return table;
}

}  // namespace kavru
