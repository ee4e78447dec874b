#pragma once
// The capability-table lookup that admission runs for every invocation.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/capability_table.h"
#include "url/url.h"

namespace kavru {

// Where a request comes from: a local page, or a remote page with its URL.
struct RequestOrigin {
  enum class Kind { local, remote };
  Kind kind = Kind::local;
  // Remote only: the page address, parsed once by the caller and matched
  // against every rule (page script can make it megabytes long). It must
  // outlive the lookup.
  const url::Url* url = nullptr;
};

// The grants that admit `command` for these labels and origin, in stored
// order; nullopt when a denial matches or no grant does.
std::optional<std::vector<CommandGrant>> find_grants(const CapabilityTable& table,
                                                     std::string_view command,
                                                     std::string_view window_label,
                                                     std::string_view webview_label,
                                                     const RequestOrigin& origin);

bool origin_rule_matches(const OriginRule& rule, const RequestOrigin& origin);

}  // namespace kavru
