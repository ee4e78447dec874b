#pragma once
// Navigations that wait for the document the view shows: while a bridge
// request of that document is on its way to admission, a navigation the page
// starts right after it asked is answered only once it is admitted, so that
// the command finds the document that asked. The wait is bounded: a
// navigation never waits longer than kLongestWait.
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <vector>

#include "shell/gtk/glib/gobject_ptr.h"

namespace kavru::gtk {

class NavigationGate {
 public:
  static constexpr std::chrono::seconds kLongestWait{5};

  NavigationGate();
  // Lets every waiting navigation go.
  ~NavigationGate();
  NavigationGate(const NavigationGate&) = delete;
  NavigationGate& operator=(const NavigationGate&) = delete;

  // While a copy of the returned hold lives, navigations wait. Holds may
  // outlive the gate.
  using Hold = std::shared_ptr<const void>;
  Hold hold();

  // Keeps `decision` to be used once no hold is left, or kLongestWait after
  // the first navigation began to wait; false (and nothing kept) when
  // nothing holds the gate.
  bool keep(WebKitPolicyDecision* decision);

 private:
  struct State {
    int holds = 0;
    std::vector<GObjectPtr<WebKitPolicyDecision>> waiting;
    guint deadline = 0;
    void release();
  };
  std::shared_ptr<State> state_;
};

}  // namespace kavru::gtk
