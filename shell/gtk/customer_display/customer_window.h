#pragma once
// The customer display's window: undecorated and full screen on one monitor,
// showing the POS origin's customer page. It never takes the keyboard focus
// (the cashier's keys and the scanner stay with the POS page), while pointer
// and touch reach its page. Its web view is related to the main window's:
// the same web process where WebKit allows it, and the same website data, so
// BroadcastChannel, storage events and shared workers connect the two pages.
// It gets the page scripts under its own label, which the capability table
// grants nothing; its page stays on the POS origin and opens no window,
// download, dialog or context menu; a web-process end reloads it, and an
// unreachable POS origin shows the offline page without its button.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "shell/gtk/glib/signal_connection.h"
#include "shell/label_reservation.h"
#include "shell/window_events.h"

namespace kavru::gtk {

class CrashGuard;
class GestureZoomBlock;
class KioskDialogs;
class NavigationRules;
class OfflineFallback;
class ScriptDialogs;
class ViewDocument;
struct ShellState;
struct WindowParts;

class CustomerWindow {
 public:
  // Makes the window on `monitor` and starts loading `address`. `main_view`
  // is the main window's web view, which must outlive the result.
  static Result<std::unique_ptr<CustomerWindow>> create(ShellState& shell, WebKitWebView* main_view,
                                                        const std::string& address,
                                                        GdkMonitor* monitor);
  ~CustomerWindow();
  CustomerWindow(const CustomerWindow&) = delete;
  CustomerWindow& operator=(const CustomerWindow&) = delete;

  // Covers `monitor`, whatever monitor the window was on.
  void place_on(GdkMonitor* monitor);
  GdkMonitor* monitor() const { return monitor_; }
  // Whether it was placed on `monitor` as the monitor is now.
  bool covers(GdkMonitor* monitor) const;

 private:
  explicit CustomerWindow(ShellState& shell);
  Result<void> build(WebKitWebView* main_view, const std::string& address, GdkMonitor* monitor);
  WindowParts parts();
  void attach_features(const std::string& address);
  void on_load_changed(WebKitLoadEvent event);
  gboolean on_view_draw(cairo_t* cr);
  void on_uri_changed(GParamSpec* property);
  gboolean on_print_request(WebKitPrintOperation* operation);
  gboolean on_context_menu(WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit);
  void on_web_process_terminated(WebKitWebProcessTerminationReason reason);
  gboolean on_delete(GdkEvent* event);
  gboolean on_window_state(GdkEventWindowState* event);

  ShellState& shell_;
  std::optional<LabelReservation> labels_;
  GtkWindow* window_ = nullptr;        // destroyed with this
  WebKitWebView* web_view_ = nullptr;  // owned by the window
  GdkMonitor* monitor_ = nullptr;
  GdkRectangle area_{};  // of the monitor when it was placed
  enum class Commit { awaited, done };
  Commit first_commit_ = Commit::awaited;  // of its first page; not drawn before
  WindowEvents events_;
  std::unique_ptr<ViewDocument> document_;
  std::unique_ptr<OfflineFallback> offline_fallback_;
  std::unique_ptr<CrashGuard> crash_guard_;
  std::unique_ptr<NavigationRules> navigation_rules_;
  std::unique_ptr<ScriptDialogs> script_dialogs_;
  std::unique_ptr<KioskDialogs> dialogs_;
  std::unique_ptr<GestureZoomBlock> gesture_zoom_block_;
  std::optional<SignalScope> view_signals_;
  std::optional<SignalScope> window_signals_;
};

}  // namespace kavru::gtk
