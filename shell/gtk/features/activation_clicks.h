#pragma once
// The press that brings the window to the front, and what follows it until
// it ends, never reach the web view (see policy/activation_filter.h).
#include <gtk/gtk.h>

#include <memory>

#include "policy/activation_filter.h"
#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class ActivationClicks {
 public:
  // Filters the presses on the web view of `parts`; the window must outlive the
  // result. Attach it before any other handler of the view's presses (the
  // side buttons'), so that none of them sees an activating press.
  static std::unique_ptr<ActivationClicks> attach(const WindowParts& parts);

 private:
  explicit ActivationClicks(const WindowParts& parts);
  gboolean on_focus_in(GdkEventFocus* event);
  gboolean on_button(GdkEventButton* event);
  gboolean on_touch(GdkEventTouch* event);
  bool window_is_active() const;

  WindowParts parts_;
  activation::ActivationFilter filter_;
  SignalScope window_signals_;
  SignalScope view_signals_;
};

}  // namespace kavru::gtk
