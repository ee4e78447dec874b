#pragma once
// Where the page may go: navigation stays in the window, nothing opens a
// second window or downloads.
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/signal_connection.h"

namespace kavru::gtk {

class NavigationPolicy {
 public:
  // Decides for `view`, which must outlive the result.
  static std::unique_ptr<NavigationPolicy> attach(WebKitWebView* view);

 private:
  explicit NavigationPolicy(WebKitWebView* view);
  gboolean on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  GtkWidget* on_create(WebKitNavigationAction* action);
  bool is_refused_file_navigation(WebKitNavigationPolicyDecision* decision) const;

  WebKitWebView* view_;
  SignalScope view_signals_;
};

}  // namespace kavru::gtk
