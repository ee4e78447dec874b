/*
 * Decides when a failed page load is retried and what the window shows meanwhile. A network
 * failure in on_load_failed() or a temporary server error in on_committed() records the address
 * and starts a wait; the timer turns the wait into a probe, and a good probe result into a reload.
 * The next remote commit that is not such an error ends the cycle. The phase guards the events: a
 * timer or probe result that arrives in another phase yields empty actions. The attempt counter
 * carries the back-off across failed rounds.
 */
#include "policy/fallback_state.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "common/http_date.h"
#include "url/origin.h"

namespace kavru::offline {

namespace {

bool is_web_address(std::string_view uri) {
  return uri.starts_with("http://") || uri.starts_with("https://");
}

// Codes mean something only within their domain: 1 is a temporary failure for the resolver but
// matches nothing in the io list.
bool is_network_failure(LoadError error) {
  switch (error.domain) {
    case ErrorDomain::io: {
      constexpr std::array codes{
          io_code::timed_out,           io_code::host_not_found,     io_code::host_unreachable,
          io_code::network_unreachable, io_code::connection_refused, io_code::proxy_failed,
          io_code::connection_closed,   io_code::not_connected,      io_code::partial_input};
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

// Caps only a delay the server asks for; the back-off of retry_delay() stops at 60 s by itself.
constexpr std::chrono::seconds kLongestServerRetry{300};

}  // namespace

bool is_temporary_server_error(int status) {
  return status == 502 || status == 503 || status == 504;
}

std::optional<std::chrono::seconds> parse_retry_after(std::string_view value,
                                                      std::chrono::system_clock::time_point now) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  // The empty test is needed because all_of is true for an empty range, and stoll throws on an
  // empty string.
  if (!value.empty() && std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
    // Longer than any sane wait: the clamp takes it down anyway.
    if (value.size() > 9) return kLongestServerRetry * 1000;
    // At most nine digits get here, so the conversion cannot overflow.
    return std::chrono::seconds(std::stoll(std::string(value)));
  }
  auto date = parse_http_date(value);
  if (!date) return std::nullopt;
  // Rounding up avoids asking before the date: 1.2 s ahead becomes 2 s. A date already past gives
  // 0.
  auto ahead = std::chrono::ceil<std::chrono::seconds>(*date - now);
  return std::max(ahead, std::chrono::seconds(0));
}

std::chrono::seconds server_retry_delay(unsigned attempt,
                                        std::optional<std::chrono::seconds> retry_after) {
  if (!retry_after) return retry_delay(attempt);
  // A request for 0 s becomes 2 s, 120 s stays, and 3600 s becomes 300 s.
  return std::clamp(*retry_after, retry_delay(0), kLongestServerRetry);
}

FailureResponse classify_failure(std::string_view uri, LoadError error) {
  if (is_web_address(uri) && is_network_failure(error)) return FailureResponse::show_offline_page;
  return FailureResponse::leave_to_web_view;
}

std::chrono::seconds retry_delay(unsigned attempt) {
  constexpr std::chrono::seconds first{2};
  constexpr std::chrono::seconds longest{60};
  // Attempts 0 to 4 give 2, 4, 8, 16 and 32 s, and later ones 60 s. Returning early also keeps the
  // shift below from exceeding the width of int.
  if (attempt >= 5) return longest;
  return std::min(first * (1 << attempt), longest);
}

FallbackState::FallbackState(std::string local_origin, std::string pos_origin)
    : local_origin_(std::move(local_origin)), pos_origin_(std::move(pos_origin)) {}

bool FallbackState::is_pos_address(std::string_view uri) const {
  return is_web_address(uri) && url::is_pos_origin(uri, pos_origin_);
}

bool FallbackState::is_local(std::string_view uri) const {
  std::string_view root = local_origin_;
  if (root.ends_with('/')) root.remove_suffix(1);
  if (!uri.starts_with(root)) return false;
  std::string_view rest = uri.substr(root.size());
  // The root has to end where the host ends; a longer host name that merely begins with it is not
  // local.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

Actions FallbackState::wait_for_next_attempt(std::optional<std::chrono::seconds> retry_after) {
  phase_ = Phase::waiting;
  Actions actions;
  // The delay is taken before the counter moves, so the first wait uses attempt 0. The counter
  // advances even when the server chose the delay, and stops at 16 so that it cannot wrap.
  actions.arm_timer = server_retry_delay(attempt_, retry_after);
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
  // Only a fresh failure restarts the back-off. If the reload after a 2 s wait fails too, the next
  // wait is 4 s.
  if (phase_ == Phase::online) attempt_ = 0;
  cause_ = Cause::network;
  failed_address_ = std::string(uri);
  own_offline_load_pending_ = true;
  Actions actions = wait_for_next_attempt();
  actions.show_offline_page = true;
  // This comes together with a new timer, so it has to be carried out before arming, or it would
  // disarm that timer as well.
  actions.stop_retrying = true;
  return {response, actions};
}

std::pair<NavigationVerdict, Actions> FallbackState::on_navigation(std::string_view uri) {
  // After a server error no offline page stands in for the address, so local navigations pass
  // untouched.
  if (phase_ == Phase::online || cause_ != Cause::network || !is_local(uri)) {
    return {NavigationVerdict::allow, {}};
  }
  // The flag is used up here: the first local navigation is the window's own load, the next one
  // means retry.
  if (std::exchange(own_offline_load_pending_, false)) return {NavigationVerdict::allow, {}};
  phase_ = Phase::reloading;
  Actions actions;
  actions.stop_retrying = true;
  actions.load = failed_address_;
  return {NavigationVerdict::replace_with_failed_address, actions};
}

Actions FallbackState::on_committed(std::string_view uri, ServerAnswer answer) {
  // The offline page committing is no sign of recovery, so the phase and the failed address stay
  // as they are.
  if (is_local(uri)) {
    own_offline_load_pending_ = false;
    return {};
  }
  // Tested before the online return, so an error page can start a cycle as well as prolong one.
  // The same status from another origin counts as a loaded page.
  if (is_temporary_server_error(answer.status) && is_pos_address(uri)) {
    // The server's own page stays on screen while it is asked again.
    if (phase_ == Phase::online) attempt_ = 0;
    cause_ = Cause::server_error;
    failed_address_ = std::string(uri);
    Actions actions = wait_for_next_attempt(answer.retry_after);
    actions.stop_retrying = true;
    return actions;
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
  // With the counter back at 0, a probe that fails now is followed by a 2 s wait.
  Actions actions = on_timer();
  actions.stop_retrying = true;
  return actions;
}

Actions FallbackState::on_answer_probe_result(ServerAnswer answer) {
  if (phase_ != Phase::probing) return {};
  // A 404 counts as back and is reloaded. A 500 waits too, but by the back-off alone, since
  // Retry-After is heeded only for 502, 503 and 504.
  if (answer.status <= 0 || answer.status >= 500) {
    return wait_for_next_attempt(is_temporary_server_error(answer.status) ? answer.retry_after
                                                                          : std::nullopt);
  }
  phase_ = Phase::reloading;
  Actions actions;
  actions.load = failed_address_;
  return actions;
}

Actions FallbackState::on_probe_result(bool reachable) {
  if (phase_ != Phase::probing) return {};
  if (!reachable) return wait_for_next_attempt();
  phase_ = Phase::reloading;
  Actions actions;
  // The address is kept after the reload starts, since only a successful commit clears it.
  actions.load = failed_address_;
  return actions;
}

}  // namespace kavru::offline
