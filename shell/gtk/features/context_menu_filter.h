#pragma once
// The stock context menu, less every item whose action the window forbids
// (see policy/context_menu_verdict.h).
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class MainWindow;

class ContextMenuFilter {
 public:
  // Filters the menus of `window`'s web view; `window` must outlive the
  // result.
  static std::unique_ptr<ContextMenuFilter> attach(MainWindow& window);

 private:
  explicit ContextMenuFilter(MainWindow& window);
  gboolean on_context_menu(WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit);

  MainWindow& window_;
  SignalScope view_signals_;
};

}  // namespace kavru::gtk
