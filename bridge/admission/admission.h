#pragma once
// Admission of every invocation, whichever transport brought it: the invoke
// key, the origin, the capability table, then dispatch to a command group.
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "bridge/admission/find_grants.h"
#include "bridge/bridge_request.h"
#include "bridge/groups/command_groups.h"
#include "config/capability_table.h"

namespace kavru {

// Extra custom schemes whose pages count as local. This program registers none.
class CustomSchemeRegistry {
 public:
  void add(std::string scheme);
  bool contains(std::string_view scheme) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> schemes_;
};

struct OriginPolicy {
  std::string local_scheme;  // the local content scheme
  std::string local_host;    // "localhost"
  url::ParsedUrl base_url;   // here the local origin itself
  const CustomSchemeRegistry* custom_schemes = nullptr;
};

RequestOrigin::Kind classify_origin(const url::ParsedUrl& url, const OriginPolicy& policy);

// The capability table with the one lock that guards it.
struct GuardedCapabilityTable {
  std::mutex mutex;
  const CapabilityTable& table;
};

// The part of a window's state admission reads, under the window's own lock.
struct WindowState {
  mutable std::mutex mutex;
  std::string label;
};

struct AdmissionEnv {
  std::string invoke_key;
  const OriginPolicy& origins;
  GuardedCapabilityTable& capabilities;
  CommandGroupRegistry& groups;
  // Writes one line to the standard error stream.
  std::function<void(const std::string&)> write_diagnostic_line;
};

// Checks and dispatches `request` from the web view `webview_label` hosted by
// `window`; replies at most once through `reply`, and not at all on a wrong
// invoke key.
void admit_invocation(AdmissionEnv& env, std::string_view webview_label, const WindowState& window,
                      BridgeRequest request, ReplySink reply);

}  // namespace kavru
