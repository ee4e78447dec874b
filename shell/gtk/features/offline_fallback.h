#pragma once
// Shows the offline page in place of a remote address that cannot be reached,
// and loads that address again once it answers (see policy/fallback_state.h).
// A POS server that answers "try again later" keeps its page on screen and
// is asked again the same way.
#include <gio/gio.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "policy/fallback_state.h"
#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/gobject_ptr.h"
#include "shell/gtk/glib/one_shot_timer.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

// The offline page has a retry button; where nobody is meant to press it (the
// customer display) the button is hidden.
enum class OfflineButton { shown, hidden };

// The address the offline page is shown at: the local origin's root, with a
// query that the customer display's style sheet hides the button by.
std::string offline_page_address(OfflineButton button);

class OfflineFallback {
 public:
  // Watches the main frame of the web view of `parts`, which must outlive
  // the result; `pos_origin` is the POS application's origin.
  static std::unique_ptr<OfflineFallback> attach(const WindowParts& parts, std::string pos_origin,
                                                 OfflineButton button);
  ~OfflineFallback();
  OfflineFallback(const OfflineFallback&) = delete;
  OfflineFallback& operator=(const OfflineFallback&) = delete;

 private:
  OfflineFallback(WebKitWebView* view, std::string pos_origin, OfflineButton button);

  gboolean on_load_failed(WebKitLoadEvent event, const char* uri, const GError* error);
  gboolean on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void on_load_changed(WebKitLoadEvent event);
  void on_network_changed(gboolean available);
  void on_timer();
  void on_probe_result(bool reachable);
  void on_main_frame_response(WebKitURIResponse* response);

  static void probe_finished(GObject* source, GAsyncResult* result, gpointer self);
  static void answer_probe_finished(GObject* source, GAsyncResult* result, gpointer self);
  void apply(const offline::Actions& actions);
  void start_probe();
  void start_answer_probe();
  void stop_retrying();

  WebKitWebView* view_;
  std::string offline_page_;
  offline::FallbackState state_;
  OneShotTimer timer_;
  offline::ServerAnswer last_answer_;  // of the main-frame response about to commit
  GObjectPtr<GSocketClient> socket_client_;
  GObjectPtr<SoupSession> http_session_;
  GObjectPtr<GCancellable> probe_cancellable_;
  SignalScope view_signals_;
  SignalScope monitor_signals_;
};

}  // namespace kavru::gtk
