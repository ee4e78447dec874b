#pragma once
// Shows the offline page in place of a remote address that cannot be reached,
// and loads that address again once it answers (see shell/offline_policy.h).
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/signal_connection.h"
#include "shell/offline_policy.h"

namespace kavru::gtk {

class OfflineFallback {
 public:
  // Watches the main frame of `view`, which must outlive the result.
  static std::unique_ptr<OfflineFallback> attach(WebKitWebView* view);
  ~OfflineFallback();
  OfflineFallback(const OfflineFallback&) = delete;
  OfflineFallback& operator=(const OfflineFallback&) = delete;

 private:
  explicit OfflineFallback(WebKitWebView* view);

  gboolean on_load_failed(const char* uri, const GError* error);
  gboolean on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void on_load_changed(WebKitLoadEvent event);
  void on_network_changed(gboolean available);
  void on_timer();
  void on_probe_result(bool reachable);

  static void probe_finished(GObject* source, GAsyncResult* result, gpointer self);
  void apply(const offline::Actions& actions);
  void start_probe();
  void stop_retrying();

  WebKitWebView* view_;
  offline::FallbackState state_;
  guint timer_ = 0;
  GObjectPtr<GSocketClient> socket_client_;
  GObjectPtr<GCancellable> probe_cancellable_;
  SignalScope view_signals_;
  SignalScope monitor_signals_;
};

}  // namespace kavru::gtk
