#pragma once
// Where the page may go: navigation stays in the window, nothing opens a
// second window or downloads.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class NavigationGate;

// Where the view's documents may go: anywhere (the main window), or only to
// the POS origin (the customer display, see policy/customer_page.h).
enum class NavigationScope { anywhere, pos_origin };

class NavigationRules {
 public:
  // Decides for the web view of `parts`; a navigation it lets through waits
  // at `gate` while the gate is held. Both must outlive the result.
  // `pos_url` is the POS application's address.
  static std::unique_ptr<NavigationRules> attach(const WindowParts& parts, NavigationGate& gate,
                                                 NavigationScope scope, std::string pos_url);

 private:
  NavigationRules(WebKitWebView* view, NavigationGate& gate, NavigationScope scope,
                  std::string pos_url);
  bool is_out_of_scope(WebKitNavigationPolicyDecision* decision) const;
  gboolean on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  GtkWidget* on_create(WebKitNavigationAction* action);
  bool is_refused_file_navigation(WebKitNavigationPolicyDecision* decision) const;

  WebKitWebView* view_;
  NavigationGate& gate_;
  NavigationScope scope_;
  std::string pos_url_;
  SignalScope view_signals_;
};

}  // namespace kavru::gtk
