/*
 * Finds the grants that let a command run for a given window, web view and page origin. Denials
 * are checked first, and then the allowed grants are filtered by origin and label. No result means
 * not allowed, whatever the cause.
 */
#include "bridge/admission/find_grants.h"

#include <algorithm>

#include "bridge/admission/glob.h"
#include "url/pattern/pattern.h"

namespace kavru {

namespace {

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return glob_matches(pattern, label); });
}

}  // namespace

// Local rules match only local pages. A remote rule needs both a compiled pattern and an address,
// so one whose pattern is null matches nothing.
bool origin_rule_matches(const OriginRule& rule, const RequestOrigin& origin) {
  if (rule.kind == OriginRule::Kind::local) return origin.kind == RequestOrigin::Kind::local;
  if (origin.kind != RequestOrigin::Kind::remote || !rule.pattern || !origin.url) return false;
  return url::url_pattern_matches(*rule.pattern, *origin.url);
}

std::optional<std::vector<CommandGrant>> find_grants(const CapabilityTable& table,
                                                     std::string_view command,
                                                     std::string_view window_label,
                                                     std::string_view webview_label,
                                                     const RequestOrigin& origin) {
  std::string key(command);
  if (auto denied = table.denied.find(key); denied != table.denied.end()) {
    for (const auto& grant : denied->second) {
      // One denial matching the origin overrules every allowed grant; its label patterns are not
      // consulted.
      if (origin_rule_matches(grant.origin, origin)) return std::nullopt;
    }
  }
  auto allowed = table.allowed.find(key);
  if (allowed == table.allowed.end()) return std::nullopt;
  std::vector<CommandGrant> kept;
  for (const auto& grant : allowed->second) {
    if (!origin_rule_matches(grant.origin, origin)) continue;
    // Either label is enough: a grant with only window_patterns {"main"} covers any web view in
    // that window.
    if (any_matches(grant.webview_patterns, webview_label) ||
        any_matches(grant.window_patterns, window_label)) {
      kept.push_back(grant);
    }
  }
  // Callers test only for presence, so a returned list is never empty.
  if (kept.empty()) return std::nullopt;
  return kept;
}

}  // namespace kavru
