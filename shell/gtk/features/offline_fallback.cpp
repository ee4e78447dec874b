/*
 * Feeds main-frame load signals, network changes, timer expiries and probe results into `state_`,
 * and carries out the actions it returns. Handlers translate WebKit, GLib or libsoup values into
 * the policy's own types, call one method of `state_`, and pass the result to `apply()`, which
 * loads pages, starts probes and arms the timer. The timer and probes report back the same way, so
 * retrying continues only while `state_` asks for it. `last_answer_` carries the server's status
 * from the response decision to the commit that follows. Async callbacks hold a bare pointer to
 * the object, so cancellation must be checked before they use it.
 */
#include "shell/gtk/features/offline_fallback.h"

#include <chrono>
#include <string>
#include <utility>

#include "common/callback_boundary.h"
#include "url/origin.h"

namespace kavru::gtk {

namespace {

// The policy has its own copies of these codes, and `load_error_of()` passes `error->code` through
// unconverted. A value that differed would have failures classified wrongly without any sign, so a
// mismatch stops the build.
static_assert(offline::io_code::timed_out == G_IO_ERROR_TIMED_OUT);
static_assert(offline::io_code::host_not_found == G_IO_ERROR_HOST_NOT_FOUND);
static_assert(offline::io_code::host_unreachable == G_IO_ERROR_HOST_UNREACHABLE);
static_assert(offline::io_code::network_unreachable == G_IO_ERROR_NETWORK_UNREACHABLE);
static_assert(offline::io_code::connection_refused == G_IO_ERROR_CONNECTION_REFUSED);
static_assert(offline::io_code::proxy_failed == G_IO_ERROR_PROXY_FAILED);
static_assert(offline::io_code::partial_input == G_IO_ERROR_PARTIAL_INPUT);
static_assert(offline::io_code::connection_closed == G_IO_ERROR_CONNECTION_CLOSED);
static_assert(offline::io_code::not_connected == G_IO_ERROR_NOT_CONNECTED);
static_assert(offline::resolver_code::not_found == G_RESOLVER_ERROR_NOT_FOUND);
static_assert(offline::resolver_code::temporary_failure == G_RESOLVER_ERROR_TEMPORARY_FAILURE);
static_assert(offline::web_network_code::transport == WEBKIT_NETWORK_ERROR_TRANSPORT);
static_assert(offline::web_network_code::cancelled == WEBKIT_NETWORK_ERROR_CANCELLED);

// How long a reachability check may take before it counts as a failure.
constexpr guint kProbeTimeoutSeconds = 10;

std::string local_origin_root() { return std::string(url::kLocalRoot); }

// A code means something only together with its domain, so both are handed on. Domains are quarks
// registered at run time, not constants, hence the chain of comparisons instead of a switch.
// `error` must not be null.
offline::LoadError load_error_of(const GError* error) {
  offline::ErrorDomain domain = offline::ErrorDomain::other;
  if (error->domain == G_IO_ERROR)
    domain = offline::ErrorDomain::io;
  else if (error->domain == G_RESOLVER_ERROR)
    domain = offline::ErrorDomain::resolver;
  else if (error->domain == WEBKIT_NETWORK_ERROR)
    domain = offline::ErrorDomain::web_network;
  else if (error->domain == WEBKIT_POLICY_ERROR)
    domain = offline::ErrorDomain::web_policy;
  else if (error->domain == G_TLS_ERROR)
    domain = offline::ErrorDomain::tls;
  return {domain, error->code};
}

guint16 default_port(const std::string& uri) {
  return g_str_has_prefix(uri.c_str(), "https:") ? 443 : 80;
}

// `headers` may be null; then, as without a Retry-After header, `retry_after` stays empty. HTTP
// lets that header hold a date as well as a number of seconds, so the current time goes along to
// the parser.
offline::ServerAnswer answer_of(guint status, SoupMessageHeaders* headers) {
  offline::ServerAnswer answer{static_cast<int>(status), std::nullopt};
  const char* retry_after =
      headers ? soup_message_headers_get_one(headers, "Retry-After") : nullptr;
  if (retry_after) {
    answer.retry_after = offline::parse_retry_after(retry_after, std::chrono::system_clock::now());
  }
  return answer;
}

}  // namespace

void OfflineFallback::probe_finished(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GSocketConnection* connection =
      g_socket_client_connect_to_uri_finish(G_SOCKET_CLIENT(source), result, &error);
  // A cancelled probe belongs to a fallback that moved on or no longer exists.
  bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  g_clear_error(&error);
  bool reachable = connection != nullptr;
  // The connection itself was the proof; no data is sent over it.
  if (connection) g_object_unref(connection);
  // Must come before any use of `self`, which may already be destroyed. The results above are
  // still collected and released on this path.
  if (cancelled) return;
  at_boundary("the offline probe",
              [&] { static_cast<OfflineFallback*>(self)->on_probe_result(reachable); });
}

// The answer is all that matters: the body is left unread, and a redirect is
// an answer below 500 like any other.
void OfflineFallback::answer_probe_finished(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GInputStream* body = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  g_clear_error(&error);
  // Stays at its default when the request failed, which is how `state_` learns that no answer
  // came.
  offline::ServerAnswer answer;
  if (body) {
    // Borrowed from the result, so unlike the body it is not released here.
    SoupMessage* message = soup_session_get_async_result_message(SOUP_SESSION(source), result);
    answer =
        answer_of(soup_message_get_status(message), soup_message_get_response_headers(message));
    g_object_unref(body);
  }
  if (cancelled) return;
  auto* fallback = static_cast<OfflineFallback*>(self);
  // Cleared before `apply()`, which may start another probe and store that probe's cancellable
  // here.
  fallback->probe_cancellable_.reset();
  fallback->apply(fallback->state_.on_answer_probe_result(answer));
}

std::string offline_page_address(OfflineButton button) {
  std::string root(url::kLocalRoot);
  return button == OfflineButton::shown ? root : root + "?display=customer";
}

std::unique_ptr<OfflineFallback> OfflineFallback::attach(const WindowParts& parts,
                                                         std::string pos_origin,
                                                         OfflineButton button) {
  return std::unique_ptr<OfflineFallback>(
      new OfflineFallback(parts.web_view, std::move(pos_origin), button));
}

OfflineFallback::OfflineFallback(WebKitWebView* view, std::string pos_origin, OfflineButton button)
    : view_(view),
      offline_page_(offline_page_address(button)),
      state_(local_origin_root(), std::move(pos_origin)),
      socket_client_(GObjectPtr<GSocketClient>::adopt(g_socket_client_new())),
      http_session_(GObjectPtr<SoupSession>::adopt(
          soup_session_new_with_options("timeout", kProbeTimeoutSeconds, nullptr))),
      view_signals_(view, this),
      monitor_signals_(g_network_monitor_get_default(), this) {
  // GLib sets `view_` to null when the view goes first; `apply()` and the destructor test for
  // that.
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  g_socket_client_set_timeout(socket_client_.get(), kProbeTimeoutSeconds);
  connect_signal<"load-failed", &OfflineFallback::on_load_failed>(view_, this);
  connect_signal<"decide-policy", &OfflineFallback::on_decide_policy>(view_, this);
  connect_signal<"load-changed", &OfflineFallback::on_load_changed>(view_, this);
  connect_signal<"network-changed", &OfflineFallback::on_network_changed>(
      g_network_monitor_get_default(), this);
}

OfflineFallback::~OfflineFallback() {
  // A cancelled probe still calls back later from the main loop, but with the cancelled error, on
  // which the callbacks return without touching this object.
  stop_retrying();
  if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

// Returning TRUE keeps WebKit from showing its own error page over the offline page that `apply()`
// has just begun to load.
gboolean OfflineFallback::on_load_failed(WebKitLoadEvent /*event*/, const char* uri,
                                         const GError* error) {
  auto [response, actions] = state_.on_load_failed(uri ? uri : "", load_error_of(error));
  apply(actions);
  return response == offline::FailureResponse::show_offline_page;
}

gboolean OfflineFallback::on_decide_policy(WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // A frame or image inside the page may fail with a status of its own, which must not be taken
    // for the page's.
    if (webkit_response_policy_decision_is_main_frame_main_resource(response)) {
      on_main_frame_response(webkit_response_policy_decision_get_response(response));
    }
    return FALSE;  // whether it is shown is the window's page policy
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto [verdict, actions] = state_.on_navigation(uri ? uri : "");
  if (verdict == offline::NavigationVerdict::allow) return FALSE;
  // The refused navigation is settled first, then `apply()` may start a load in its place. TRUE
  // tells WebKit that the decision has been made.
  webkit_policy_decision_ignore(decision);
  apply(actions);
  return TRUE;
}

void OfflineFallback::on_main_frame_response(WebKitURIResponse* response) {
  last_answer_ = answer_of(webkit_uri_response_get_status_code(response),
                           webkit_uri_response_get_http_headers(response));
}

void OfflineFallback::on_load_changed(WebKitLoadEvent event) {
  // An answer whose load never committed must not be credited to the next page.
  if (event == WEBKIT_LOAD_STARTED) last_answer_ = {};
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view_);
  // The exchange empties `last_answer_`, so one response counts for one commit.
  apply(state_.on_committed(uri ? uri : "", std::exchange(last_answer_, {})));
}

void OfflineFallback::on_network_changed(gboolean available) {
  // Losing the network starts nothing by itself: a page already shown stays until a load fails.
  if (available) apply(state_.on_network_available());
}

void OfflineFallback::on_timer() { apply(state_.on_timer()); }

void OfflineFallback::on_probe_result(bool reachable) {
  probe_cancellable_.reset();
  apply(state_.on_probe_result(reachable));
}

void OfflineFallback::apply(const offline::Actions& actions) {
  // Comes first, because the same actions may ask for a new probe or timer, which stopping
  // afterwards would cancel. It also runs when the view is gone.
  if (actions.stop_retrying) stop_retrying();
  if (!view_) return;  // the window is gone; nothing left to show
  if (actions.show_offline_page) webkit_web_view_load_uri(view_, offline_page_.c_str());
  if (actions.load) webkit_web_view_load_uri(view_, actions.load->c_str());
  if (actions.probe) {
    // A server answering 503 still accepts connections, so a bare connect would report it as
    // recovered; only its HTTP status tells.
    if (state_.cause() == offline::Cause::server_error) {
      start_answer_probe();
    } else {
      start_probe();
    }
  }
  if (actions.arm_timer) {
    timer_.arm<"the offline retry timer", &OfflineFallback::on_timer>(*actions.arm_timer, this);
  }
}

void OfflineFallback::start_probe() {
  // Dropping the reference alone would leave the old probe running, and its late result would be
  // taken for the new one's.
  if (probe_cancellable_) g_cancellable_cancel(probe_cancellable_.get());
  probe_cancellable_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  const std::string& address = state_.failed_address();
  g_socket_client_connect_to_uri_async(socket_client_.get(), address.c_str(), default_port(address),
                                       probe_cancellable_.get(), probe_finished, this);
}

void OfflineFallback::start_answer_probe() {
  if (probe_cancellable_) g_cancellable_cancel(probe_cancellable_.get());
  probe_cancellable_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  SoupMessage* message = soup_message_new("GET", state_.failed_address().c_str());
  // libsoup gives no message for an address it cannot parse; that counts as a failed probe, with
  // nothing sent.
  if (!message) return on_probe_result(false);
  // Otherwise the session would follow the redirect and report the status of its target.
  soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
  soup_session_send_async(http_session_.get(), message, G_PRIORITY_DEFAULT,
                          probe_cancellable_.get(), answer_probe_finished, this);
  // The session keeps its own reference while the request runs.
  g_object_unref(message);
}

// Harmless when nothing is pending, so the destructor and `apply()` call it without checking.
void OfflineFallback::stop_retrying() {
  timer_.disarm();
  if (probe_cancellable_) {
    g_cancellable_cancel(probe_cancellable_.get());
    probe_cancellable_.reset();
  }
}

}  // namespace kavru::gtk
