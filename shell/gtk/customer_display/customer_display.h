#pragma once
// The customer display of a build that has one: a CustomerWindow on the
// largest monitor other than the main window's (see
// policy/customer_monitor.h) for as long as there is such a monitor. It
// follows monitors as they are plugged in and out, and the main window as it
// moves between them; with no other monitor there is no second window at all.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/one_shot_timer.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru {
struct AppConfig;
}

namespace kavru::gtk {

class CustomerWindow;
struct ShellState;

class CustomerDisplay {
 public:
  // Follows the monitors of the main window of `main`, which must outlive
  // the result. None when the build's customer page is not a path on the POS
  // origin (the build settings check that already).
  static std::unique_ptr<CustomerDisplay> attach(ShellState& shell, const WindowParts& main,
                                                 const AppConfig& app);
  ~CustomerDisplay();
  CustomerDisplay(const CustomerDisplay&) = delete;
  CustomerDisplay& operator=(const CustomerDisplay&) = delete;

 private:
  CustomerDisplay(ShellState& shell, const WindowParts& main, std::string address);

  void on_monitor_added(GdkMonitor* monitor);
  void on_monitor_removed(GdkMonitor* monitor);
  void on_monitors_changed();
  gboolean on_main_configure(GdkEventConfigure* event);
  // Monitors report a change in several steps: one look once they settle.
  void look_again();
  void place();
  GdkMonitor* main_monitor() const;

  ShellState& shell_;
  GtkWindow* main_window_;
  WebKitWebView* main_view_;
  std::string address_;
  GdkMonitor* last_main_monitor_ = nullptr;
  std::unique_ptr<CustomerWindow> window_;
  OneShotTimer settle_;
  std::optional<SignalScope> display_signals_;
  std::optional<SignalScope> screen_signals_;
  SignalScope main_signals_;
};

}  // namespace kavru::gtk
