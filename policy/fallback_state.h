#pragma once
// When the main window swaps a failed remote load for the offline page, and
// how it tries the failed address again. A "try again later" answer of the
// POS application's own server (bad gateway, unavailable, gateway timeout)
// is retried the same way, with the server's page left on screen. Plain data
// in, decisions out: the GTK glue feeds events in and carries out what comes
// back.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kavru::offline {

// Where a load error comes from, as far as the decision needs to know.
enum class ErrorDomain { io, resolver, web_network, web_policy, tls, other };

// Error codes of those domains. They mirror the platform's numbering (the
// glue checks that at compile time) so this file needs no platform header.
namespace io_code {
inline constexpr int timed_out = 24;
inline constexpr int host_not_found = 28;
inline constexpr int host_unreachable = 37;
inline constexpr int network_unreachable = 38;
inline constexpr int partial_input = 34;  // closed before a whole answer came
inline constexpr int connection_refused = 39;
inline constexpr int proxy_failed = 40;
inline constexpr int connection_closed = 44;
inline constexpr int not_connected = 45;
}  // namespace io_code
namespace resolver_code {
inline constexpr int not_found = 0;
inline constexpr int temporary_failure = 1;
}  // namespace resolver_code
namespace web_network_code {
inline constexpr int transport = 300;
inline constexpr int cancelled = 302;
}  // namespace web_network_code

struct LoadError {
  ErrorDomain domain = ErrorDomain::other;
  int code = 0;
};

enum class FailureResponse { show_offline_page, leave_to_web_view };

// Only a network-level failure of an http or https address gets the offline
// page: a cancelled load, a load stopped by the window's policy, a TLS
// problem or a load of any other scheme stays the web view's business.
FailureResponse classify_failure(std::string_view uri, LoadError error);

// Delay before the automatic retry number `attempt` (0 = the first after the
// failure): 2 s, doubling, at most one minute.
std::chrono::seconds retry_delay(unsigned attempt);

// Whether an answer with this status means the server is down for a while:
// 502, 503 and 504.
bool is_temporary_server_error(int status);

// The delay a Retry-After value asks for: delta-seconds or an HTTP-date (all
// three forms), counted from `now`. Nothing for a value that is neither.
std::optional<std::chrono::seconds> parse_retry_after(std::string_view value,
                                                      std::chrono::system_clock::time_point now);

// Delay before retrying a server that answered "try again later": its own
// Retry-After when it gave one, kept between the first back-off step and five
// minutes; else the back-off of retry_delay().
std::chrono::seconds server_retry_delay(unsigned attempt,
                                        std::optional<std::chrono::seconds> retry_after);

// A main-frame answer as far as retrying needs to know: no status for pages
// that did not come over HTTP.
struct ServerAnswer {
  int status = 0;
  std::optional<std::chrono::seconds> retry_after;
};

// Why the failed address is being retried.
enum class Cause {
  network,       // unreachable: the offline page stands in for it
  server_error,  // answered "try again later": its answer stays on screen
};

enum class Phase {
  online,     // nothing failed, or the failed address has loaded since
  waiting,    // offline page shown, retry timer armed
  probing,    // checking whether the failed address is reachable
  reloading,  // the failed address is loading again
};

// What the glue must do after an event; every field is independent.
struct Actions {
  bool show_offline_page = false;                 // load the local origin's root
  std::optional<std::string> load;                // load this address
  bool probe = false;                             // check failed_address() (see cause())
  std::optional<std::chrono::seconds> arm_timer;  // replaces any armed timer
  bool stop_retrying = false;                     // disarm the timer, drop any probe
};

enum class NavigationVerdict { allow, replace_with_failed_address };

class FallbackState {
 public:
  // `local_origin` is the root address of the local pages,
  // "kavru://localhost/"; `pos_origin` the origin of the POS application, the
  // only one whose server errors are retried.
  explicit FallbackState(std::string local_origin, std::string pos_origin = {});

  Phase phase() const { return phase_; }
  // A network cause is probed by connecting, a server one by asking for the
  // address.
  Cause cause() const { return cause_; }
  const std::string& failed_address() const { return failed_address_; }
  bool is_local(std::string_view uri) const;

  // A main-frame load failed. Returns whether the offline page replaces the
  // web view's own error handling, and what to do.
  std::pair<FailureResponse, Actions> on_load_failed(std::string_view uri, LoadError error);
  // A main-frame navigation is about to start. While the offline page stands
  // for a failed address, navigating it again (its retry button) means that
  // address; the window's own load of the offline page passes.
  std::pair<NavigationVerdict, Actions> on_navigation(std::string_view uri);
  // A main-frame load committed: a remote page means the address is back,
  // unless its server answered "try again later".
  Actions on_committed(std::string_view uri, ServerAnswer answer = {});
  Actions on_timer();
  Actions on_network_available();
  Actions on_probe_result(bool reachable);
  // What the server answered when asked for the failed address (status 0:
  // no answer at all). Any answer below 500 means it is back.
  Actions on_answer_probe_result(ServerAnswer answer);

 private:
  Actions wait_for_next_attempt(std::optional<std::chrono::seconds> retry_after = {});
  bool is_pos_address(std::string_view uri) const;

  std::string local_origin_;
  std::string pos_origin_;
  Phase phase_ = Phase::online;
  Cause cause_ = Cause::network;
  std::string failed_address_;
  unsigned attempt_ = 0;
  bool own_offline_load_pending_ = false;
};

}  // namespace kavru::offline
