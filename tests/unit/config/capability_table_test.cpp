/*
 * Checks the built capability table mostly by rules rather than fixed counts: each permission must
 * match its identifier and have its opposite, and default bundles must name allow permissions that
 * exist in their own group. The root group is the exception, since its bundle names the bundles of
 * other groups. The final test passes the same shared table to find_grants and expects nothing to
 * be granted for either kind of origin.
 */
#include "config/capability_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bridge/admission/find_grants.h"

namespace kavru {
namespace {

const CapabilityTable& table() {
  // Initialised once, on the first call, so the tests share one table and pay for building it
  // once.
  static const CapabilityTable built = build_capability_table();
  return built;
}

TEST(CapabilityTable, TenGroupsInByteOrder) {
  std::vector<std::string> keys;
  for (const auto& [key, group] : table().permission_groups) keys.push_back(key);
  // The keys were gathered in iteration order, so a group that is added, missing or out of place
  // fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"core", "core:app", "core:event", "core:image",
                                            "core:menu", "core:path", "core:resources", "core:tray",
                                            "core:webview", "core:window"}));
}

TEST(CapabilityTable, PermissionsFollowTheConstructionRule) {
  for (const auto& [key, group] : table().permission_groups) {
    for (const auto& [id, entry] : group.permissions) {
      EXPECT_EQ(entry.identifier, id);
      // This has to be an assertion that stops the test: with both lists empty, taking element 0
      // below would read past the end of a vector.
      ASSERT_EQ(entry.allowed_commands.size() + entry.denied_commands.size(), 1u) << id;
      // Every command comes as a pair: allow-<command> and deny-<command>.
      const bool allows = !entry.allowed_commands.empty();
      // For a command a_b that is denied, the text becomes a-b, the identifier must be deny-a-b,
      // and allow-a-b must exist beside it.
      std::string hyphenated = allows ? entry.allowed_commands[0] : entry.denied_commands[0];
      std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
      EXPECT_EQ(id, (allows ? "allow-" : "deny-") + hyphenated);
      EXPECT_TRUE(group.permissions.count((allows ? "deny-" : "allow-") + hyphenated)) << id;
    }
    EXPECT_EQ(group.default_bundle.identifier, "default");
    EXPECT_EQ(group.default_bundle.description, "");
    EXPECT_TRUE(group.named_bundles.empty());
  }
  // The pairing loop passes trivially for a group without permissions, so the root group's
  // emptiness is checked separately.
  EXPECT_TRUE(table().permission_groups.at("core").permissions.empty());
}

TEST(CapabilityTable, DefaultBundles) {
  const auto& groups = table().permission_groups;
  EXPECT_EQ(groups.at("core").default_bundle.members,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(
      groups.at("core:event").default_bundle.members,
      (std::vector<std::string>{"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}));
  EXPECT_EQ(groups.at("core:webview").default_bundle.members,
            (std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position",
                                      "allow-webview-size", "allow-internal-toggle-devtools"}));
  const auto& app_members = groups.at("core:app").default_bundle.members;
  // Counting checks that the member is present exactly once without fixing its position.
  EXPECT_EQ(std::count(app_members.begin(), app_members.end(), "allow-toolkit-version"), 1);
  const auto& window = groups.at("core:window");
  // Only the two ends of this long list are pinned; the loop at the end of the test checks the
  // members between them.
  EXPECT_EQ(window.default_bundle.members.front(), "allow-get-all-windows");
  EXPECT_EQ(window.default_bundle.members.back(), "allow-internal-toggle-maximize");
  EXPECT_TRUE(window.permissions.count("allow-start-dragging"));
  auto& members = window.default_bundle.members;
  // Present as a permission yet absent from the default bundle, so holding the default does not
  // include it.
  EXPECT_EQ(std::count(members.begin(), members.end(), "allow-start-dragging"), 0);
  const auto& resources = groups.at("core:resources");
  std::vector<std::string> ids;
  for (const auto& [id, entry] : resources.permissions) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"allow-close", "deny-close"}));
  // The menu and tray bundles allow every command of their group.
  for (const char* key : {"core:menu", "core:tray"}) {
    // Each command has two permissions but one bundle member, so a bundle of 12 needs 24
    // permissions. Doubling the bundle size avoids a division that would round an odd count down.
    EXPECT_EQ(2 * groups.at(key).default_bundle.members.size(), groups.at(key).permissions.size())
        << key;
  }
  // A default bundle names only allow permissions of its own group (the
  // root group names other groups' bundles).
  for (const auto& [key, group] : groups) {
    // The root bundle's members look like "core:path:default" and would fail both checks below.
    if (key == "core") continue;
    for (const auto& member : group.default_bundle.members) {
      // A search backwards from position 0 can only find a prefix, so the result 0 means the
      // member starts with "allow-".
      EXPECT_EQ(member.rfind("allow-", 0), 0u) << key << " " << member;
      // Catches a misspelt member, which would have the right prefix but match no permission in
      // the group.
      EXPECT_TRUE(group.permissions.count(member)) << key << " " << member;
    }
  }
}

TEST(CapabilityTable, ResolvedHalfIsEmpty) {
  // The three containers and the flag are checked directly first, so a failure here helps explain
  // an unexpected grant below.
  EXPECT_TRUE(table().allowed.empty());
  EXPECT_TRUE(table().denied.empty());
  EXPECT_TRUE(table().scope_data.empty());
  EXPECT_FALSE(table().own_manifest);
  for (const char* command : {"plugin:webview|print", "plugin:window|start_dragging",
                              "plugin:window|internal_toggle_maximize", "plugin:event|listen",
                              "plugin:webview|set_webview_zoom"}) {
    // The origin is given a pointer to this URL, so the URL is a named local that outlives the
    // find_grants calls.
    const url::Url pos = *url::parse("https://pos.kavru.uz/");
    for (auto kind : {RequestOrigin::Kind::local, RequestOrigin::Kind::remote}) {
      EXPECT_FALSE(find_grants(table(), command, "main", "main", {kind, &pos}));
    }
  }
}

}  // namespace
}  // namespace kavru
