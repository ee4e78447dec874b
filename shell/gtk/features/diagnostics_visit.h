#pragma once
// The staff diagnostics page in the main window (config/diagnostics_setting.h):
// opened by the menu item or the kiosk's held chord, and left by itself for
// the POS page once its time is up, so that a till nobody took back is at
// work again within the minute. The page's own button goes back sooner.
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <string>

#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/one_shot_timer.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class DiagnosticsVisit {
 public:
  // For the web view of `parts`, which outlives the result: `return_to` is
  // the POS start address, `stay` how long the page is shown.
  static std::unique_ptr<DiagnosticsVisit> attach(const WindowParts& parts, std::string return_to,
                                                  std::chrono::milliseconds stay);

  // Shows the page in the view, whatever it shows now.
  void open();

 private:
  DiagnosticsVisit(const WindowParts& parts, std::string return_to, std::chrono::milliseconds stay);
  void on_load_changed(WebKitLoadEvent event);
  void on_time_up();
  void report(const char* what);

  WindowParts parts_;
  std::string return_to_;
  std::chrono::milliseconds stay_;
  OneShotTimer timer_;
  SignalScope view_signals_;
};

}  // namespace kavru::gtk
