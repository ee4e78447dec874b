/*
 * Holds the bridge's state for the run and passes each request on to admission together with the
 * state of its window. The constructor ties the origin policy, capability table and command groups
 * into one environment, which admit then uses for each call. Window states are made on demand
 * under a mutex.
 */
#include "shell/bridge_runtime.h"

#include <cstdio>

namespace kavru {

namespace {

void write_stderr_line(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

OriginPolicy local_origin_policy(std::string local_scheme, const CustomSchemeRegistry* custom) {
  OriginPolicy policy;
  policy.local_host = "localhost";
  // The configured front end is a folder, so the base URL is the local origin.
  if (auto base = parse_absolute_url(local_scheme + "://localhost")) policy.base_url = *base;
  // Moved from only here, since the base URL above is still built from it.
  policy.local_scheme = std::move(local_scheme);
  policy.custom_schemes = custom;
  return policy;
}

}  // namespace

// Members are initialised in the order the class declares them, so env_ must stay declared after
// what it is built from. The policy keeps the address of custom_schemes_.
BridgeRuntime::BridgeRuntime(std::string invoke_key, const CapabilityTable& table,
                             std::string local_scheme)
    : origins_(local_origin_policy(std::move(local_scheme), &custom_schemes_)),
      capabilities_{{}, table},
      env_{std::move(invoke_key), origins_, capabilities_, groups_, write_stderr_line} {}

WindowState& BridgeRuntime::window_state(const std::string& label) {
  std::lock_guard lock(windows_mutex_);
  // States live behind pointers and are not erased, so the reference stays valid after the lock is
  // released.
  auto& state = windows_[label];
  if (!state) {
    state = std::make_unique<WindowState>();
    state->label = label;
  }
  return *state;
}

void BridgeRuntime::admit(std::string_view webview_label, const std::string& window_label,
                          BridgeRequest request, ReplySink reply) {
  admit_invocation(env_, webview_label, window_state(window_label), std::move(request),
                   std::move(reply));
}

}  // namespace kavru
