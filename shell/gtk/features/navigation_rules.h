#pragma once
// Where the page may go: navigation stays in the window, nothing opens a
// second window or downloads.
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class NavigationGate;

class NavigationRules {
 public:
  // Decides for the web view of `parts`; a navigation it lets through waits
  // at `gate` while the gate is held. Both must outlive the result.
  static std::unique_ptr<NavigationRules> attach(const WindowParts& parts, NavigationGate& gate);

 private:
  NavigationRules(WebKitWebView* view, NavigationGate& gate);
  gboolean on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  GtkWidget* on_create(WebKitNavigationAction* action);
  bool is_refused_file_navigation(WebKitNavigationPolicyDecision* decision) const;

  WebKitWebView* view_;
  NavigationGate& gate_;
  SignalScope view_signals_;
};

}  // namespace kavru::gtk
