/*
 * Checks the table that build_capability_table returns against values written out here: group
 * keys, command counts, the pairing of allow and deny permissions, and the contents of the default
 * bundles. The tests read one shared constant table through table(), so they do not depend on the
 * order they run in. The last test hands the same table to find_grants and expects no grant,
 * although the permission groups are filled.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "config/capability_table.h"
#include "shell/find_grants.h"

namespace kavru {
namespace {

// The function-local static is built on the first call and reused after that; returning a const
// reference keeps one test from changing what another reads.
const CapabilityTable& table() {
  static const CapabilityTable built = build_capability_table();
  return built;
}

TEST(CapabilityTable, TenGroupsInByteOrder) {
  std::vector<std::string> keys;
  // Keys are collected in iteration order, so the comparison below pins the order as well as the
  // names. "core" precedes "core:app" because a prefix sorts before the longer string.
  for (const auto& [key, group] : table().permission_groups) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu",
                                            "core:path", "core:resources", "core:tray", "core:webview",
                                            "core:window"}));
}

TEST(CapabilityTable, PermissionsFollowTheConstructionRule) {
  // These are commands, not permissions: core:event has 4 commands and so must hold 8 permissions,
  // an allow and a deny for each.
  const std::pair<const char*, std::size_t> commands_per_group[] = {
      {"core", 0},       {"core:app", 16},      {"core:event", 4}, {"core:image", 5},
      {"core:menu", 22}, {"core:path", 8},      {"core:resources", 1}, {"core:tray", 12},
      {"core:webview", 18}, {"core:window", 79}};
  std::size_t permissions = 0, commands = 0;
  for (const auto& [key, count] : commands_per_group) {
    const auto& group = table().permission_groups.at(key);
    EXPECT_EQ(group.permissions.size(), 2 * count) << key;
    permissions += group.permissions.size();
    for (const auto& [id, entry] : group.permissions) {
      EXPECT_EQ(entry.identifier, id);
      // A sum of 1 means exactly one of the two lists holds exactly one command, so an entry
      // either allows or denies, never both.
      EXPECT_EQ(entry.allowed_commands.size() + entry.denied_commands.size(), 1u) << id;
      if (!entry.allowed_commands.empty()) {
        ++commands;
        std::string hyphenated = entry.allowed_commands[0];
        // Commands are spelled with underscores and identifiers with hyphens: start_dragging
        // becomes allow-start-dragging.
        std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
        EXPECT_EQ(id, "allow-" + hyphenated);
        EXPECT_TRUE(group.permissions.count("deny-" + hyphenated)) << id;
      }
    }
    EXPECT_EQ(group.default_bundle.identifier, "default");
    EXPECT_EQ(group.default_bundle.description, "");
    EXPECT_TRUE(group.named_bundles.empty());
  }
  // The counts above add up to 165 commands, and two permissions for each make 330.
  EXPECT_EQ(permissions, 330u);
  EXPECT_EQ(commands, 165u);
}

TEST(CapabilityTable, DefaultBundles) {
  const auto& groups = table().permission_groups;
  // Vector equality also pins the order of the members, which here differs from the byte order of
  // the group keys.
  EXPECT_EQ(groups.at("core").default_bundle.members,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(groups.at("core:event").default_bundle.members,
            (std::vector<std::string>{"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}));
  EXPECT_EQ(groups.at("core:webview").default_bundle.members,
            (std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position",
                                      "allow-webview-size", "allow-internal-toggle-devtools"}));
  EXPECT_EQ(groups.at("core:app").default_bundle.members.size(), 8u);
  EXPECT_EQ(groups.at("core:app").default_bundle.members[2], "allow-toolkit-version");
  const auto& window = groups.at("core:window");
  EXPECT_EQ(window.default_bundle.members.size(), 28u);
  EXPECT_EQ(window.default_bundle.members.front(), "allow-get-all-windows");
  EXPECT_EQ(window.default_bundle.members.back(), "allow-internal-toggle-maximize");
  EXPECT_TRUE(window.permissions.count("allow-start-dragging"));
  auto& members = window.default_bundle.members;
  // The permission exists in the group but stays out of the default bundle, so it has to be named
  // explicitly to be included.
  EXPECT_EQ(std::count(members.begin(), members.end(), "allow-start-dragging"), 0);
  const auto& resources = groups.at("core:resources");
  std::vector<std::string> ids;
  for (const auto& [id, entry] : resources.permissions) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"allow-close", "deny-close"}));
  EXPECT_EQ(groups.at("core:tray").default_bundle.members.size(), 12u);
  EXPECT_EQ(groups.at("core:menu").default_bundle.members.size(), 22u);
  for (const auto& [key, group] : groups) {
    for (const auto& member : group.default_bundle.members) {
      // Searching backwards from position 0 can match only at the start, so npos means the member
      // does not begin with "deny-".
      EXPECT_EQ(member.rfind("deny-", 0), std::string::npos) << key << " " << member;
    }
  }
}

TEST(CapabilityTable, ResolvedHalfIsEmpty) {
  EXPECT_TRUE(table().allowed.empty());
  EXPECT_TRUE(table().denied.empty());
  EXPECT_TRUE(table().scope_data.empty());
  EXPECT_FALSE(table().own_manifest);
  for (const char* command : {"plugin:webview|print", "plugin:window|start_dragging",
                              "plugin:window|internal_toggle_maximize", "plugin:event|listen",
                              "plugin:webview|set_webview_zoom"}) {
    for (auto kind : {RequestOrigin::Kind::local, RequestOrigin::Kind::remote}) {
      // Both kinds of origin are tried, since a grant that appeared for just one of them would
      // otherwise go unnoticed.
      EXPECT_FALSE(find_grants(table(), command, "main", "main", {kind, "https://pos.kavru.uz/"}));
    }
  }
}

}  // namespace
}  // namespace kavru
