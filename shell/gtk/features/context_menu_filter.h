#pragma once
// The stock context menu, less every item whose action the window forbids
// (see policy/context_menu_verdict.h).
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class ContextMenuFilter {
 public:
  // Filters the menus of the web view of `parts`; the window must outlive the
  // result.
  static std::unique_ptr<ContextMenuFilter> attach(const WindowParts& parts);

 private:
  explicit ContextMenuFilter(const WindowParts& parts);
  gboolean on_context_menu(WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit);

  WindowParts parts_;
  SignalScope view_signals_;
};

}  // namespace kavru::gtk
