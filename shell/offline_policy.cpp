/*
 * Decides what to do when a page fails to load and steers the retries until a page outside the
 * local origin commits. FallbackState moves from online to waiting, then probing, then reloading,
 * and falls back to waiting when a probe or reload fails. Its handlers only change this state and
 * return Actions, which the caller has to carry out.
 */
#include "shell/offline_policy.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kavru::offline {

namespace {

bool is_web_address(std::string_view uri) {
  return uri.starts_with("http://") || uri.starts_with("https://");
}

bool is_network_failure(LoadError error) {
  switch (error.domain) {
    case ErrorDomain::io: {
      constexpr std::array codes{io_code::timed_out,          io_code::host_not_found,
                                 io_code::host_unreachable,   io_code::network_unreachable,
                                 io_code::connection_refused, io_code::proxy_failed,
                                 io_code::connection_closed,  io_code::not_connected};
      return std::ranges::find(codes, error.code) != codes.end();
    }
    case ErrorDomain::resolver:
      return error.code == resolver_code::not_found ||
             error.code == resolver_code::temporary_failure;
    case ErrorDomain::web_network:
      return error.code == web_network_code::transport;
    case ErrorDomain::web_policy:
    case ErrorDomain::tls:
    case ErrorDomain::other:
      return false;
  }
  return false;
}

}  // namespace

FailureResponse classify_failure(std::string_view uri, LoadError error) {
  if (is_web_address(uri) && is_network_failure(error)) return FailureResponse::show_offline_page;
  return FailureResponse::leave_to_web_view;
}

// Doubles from 2 seconds: attempts 0 to 4 give 2, 4, 8, 16 and 32, and attempt 5 would give 64, so
// it gets 60. The early return also keeps the shift small for any count.
std::chrono::seconds retry_delay(unsigned attempt) {
  constexpr std::chrono::seconds first{2};
  constexpr std::chrono::seconds longest{60};
  if (attempt >= 5) return longest;
  return std::min(first * (1 << attempt), longest);
}

FallbackState::FallbackState(std::string local_origin) : local_origin_(std::move(local_origin)) {}

bool FallbackState::is_local(std::string_view uri) const {
  std::string_view root = local_origin_;
  if (root.ends_with('/')) root.remove_suffix(1);
  if (!uri.starts_with(root)) return false;
  std::string_view rest = uri.substr(root.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

Actions FallbackState::wait_for_next_attempt() {
  phase_ = Phase::waiting;
  Actions actions;
  // The delay is read before the count goes up, so the first wait of an outage uses attempt 0.
  actions.arm_timer = retry_delay(attempt_);
  attempt_ = std::min(attempt_ + 1, 16u);
  return actions;
}

std::pair<FailureResponse, Actions> FallbackState::on_load_failed(std::string_view uri,
                                                                  LoadError error) {
  FailureResponse response = classify_failure(uri, error);
  if (response == FailureResponse::leave_to_web_view) {
    // A retry that ended some other way (cancelled, refused by policy) still
    // leaves the offline page up: keep trying.
    if (phase_ == Phase::reloading) return {response, wait_for_next_attempt()};
    return {response, {}};
  }
  // Only a fresh outage resets the count. A reload that fails again keeps it, so the delays go on
  // growing.
  if (phase_ == Phase::online) attempt_ = 0;
  failed_address_ = std::string(uri);
  // Showing the offline page is itself a local navigation; this lets on_navigation allow that one
  // instead of taking it for a retry.
  own_offline_load_pending_ = true;
  Actions actions = wait_for_next_attempt();
  actions.show_offline_page = true;
  actions.stop_retrying = true;
  return {response, actions};
}

// While offline, a further local navigation is taken as a wish to try again, and goes straight to
// the failed address without a probe.
std::pair<NavigationVerdict, Actions> FallbackState::on_navigation(std::string_view uri) {
  if (phase_ == Phase::online || !is_local(uri)) return {NavigationVerdict::allow, {}};
  if (std::exchange(own_offline_load_pending_, false)) return {NavigationVerdict::allow, {}};
  phase_ = Phase::reloading;
  Actions actions;
  actions.stop_retrying = true;
  actions.load = failed_address_;
  return {NavigationVerdict::replace_with_failed_address, actions};
}

Actions FallbackState::on_committed(std::string_view uri) {
  // A local commit is not a sign of recovery, so the phase and the failed address stay.
  if (is_local(uri)) {
    own_offline_load_pending_ = false;
    return {};
  }
  if (phase_ == Phase::online) return {};
  phase_ = Phase::online;
  failed_address_.clear();
  attempt_ = 0;
  Actions actions;
  actions.stop_retrying = true;
  return actions;
}

Actions FallbackState::on_timer() {
  if (phase_ != Phase::waiting) return {};
  phase_ = Phase::probing;
  Actions actions;
  actions.probe = true;
  return actions;
}

Actions FallbackState::on_network_available() {
  if (phase_ != Phase::waiting) return {};
  // The network came back: start over with short delays.
  attempt_ = 0;
  // Probes at once instead of waiting out the delay. If the probe fails, the next wait is 2
  // seconds again.
  Actions actions = on_timer();
  actions.stop_retrying = true;
  return actions;
}

Actions FallbackState::on_probe_result(bool reachable) {
  // A navigation or commit may have moved the phase on while the probe ran; its late result is
  // then dropped.
  if (phase_ != Phase::probing) return {};
  if (!reachable) return wait_for_next_attempt();
  phase_ = Phase::reloading;
  Actions actions;
  actions.load = failed_address_;
  return actions;
}

}  // namespace kavru::offline
