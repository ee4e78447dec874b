#pragma once
// The access-control data that decides which native commands page script may
// invoke. Assembled once at start-up from the literal data in permissions.cpp.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavru {

namespace url {
class UrlPatternMatcher;  // url/pattern/pattern.h
}

struct PermissionEntry {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
};

struct PermissionBundle {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;
};

struct PermissionGroup {
  PermissionBundle default_bundle;
  std::map<std::string, PermissionEntry> permissions;
  std::map<std::string, PermissionBundle> named_bundles;
};

// Which pages a grant applies to.
struct OriginRule {
  enum class Kind { local, remote };
  Kind kind = Kind::local;
  std::string pattern_text;                               // remote only, as written
  std::shared_ptr<const url::UrlPatternMatcher> pattern;  // remote only, compiled
};

struct CommandGrant {
  std::optional<std::uint64_t> scope_key;
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  OriginRule origin;
};

struct CapabilityTable {
  std::map<std::string, PermissionGroup> permission_groups;
  std::map<std::string, std::vector<CommandGrant>> allowed;
  std::map<std::string, std::vector<CommandGrant>> denied;
  std::map<std::uint64_t, std::string> scope_data;  // none in this program
  bool own_manifest = false;
};

// Builds the table this program carries (the permission vocabulary, no grants).
CapabilityTable build_capability_table();

}  // namespace kavru
