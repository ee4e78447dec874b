#pragma once
// The main window: a GTK window whose content is the menu bar above one
// WebKit web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "config/window_config.h"
#include "shell/gtk/glib/gobject_ptr.h"
#include "shell/gtk/shell_state.h"
#include "shell/label_reservation.h"
#include "shell/window_events.h"

namespace kavru::gtk {

// The window's features (shell/gtk/features/).
class ActivationClicks;
class ContextMenuFilter;
class CrashGuard;
class DiagnosticsVisit;
class DropHandler;
class FileChooser;
class GestureZoomBlock;
class HangGuard;
class KeyRouting;
class KioskDialogs;
class KioskLock;
class MediaPermissions;
class NavigationRules;
class OfflineFallback;
class ScaleWatch;
class ScriptDialogs;
class SideButtons;
class ThemeFollower;
class CustomerDisplay;
class ViewDocument;
struct WindowParts;

// Each of the window's features is an object attached to it that owns its
// state and its signal connections, and disconnects them when it goes. A
// feature is given the window's parts (WindowParts), never the window.
class MainWindow {
 public:
  // Creates the window and its web view and starts loading the start address.
  // The error is the start-up report's cause.
  static Result<std::unique_ptr<MainWindow>> create(ShellState& shell, const WindowConfig& config);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  const std::string& label() const { return config_.label; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }
  ShellState& shell() const { return shell_; }

  // Hands the website data to disk; called once the event loop has ended.
  void flush_website_data();

  // Raises a window event for page listeners.
  void raise_event(std::string_view word, const nlohmann::json& payload);

  // Asks the window to close, as its close button does.
  void request_close();
  void toggle_full_screen();
  // Maximises the window, or restores it, where the window options let it
  // be maximised: the menu's Zoom and a page's request go through here.
  void toggle_maximized();
  // Shows the staff diagnostics page, in a build that has it.
  void open_diagnostics_page();

 private:
  MainWindow(ShellState& shell, const WindowConfig& config);
  Result<void> build();
  void apply_window_options(int menu_bar_height);
  WindowParts parts();
  void attach_features(const std::string& start);
  void detach_features();
  void connect_signals();
  void disconnect_all();
  void tear_down();
  void on_load_changed(WebKitLoadEvent event);
  void on_uri_changed(GParamSpec* property);
  gboolean on_print_request(WebKitPrintOperation* operation);
  void on_web_process_terminated(WebKitWebProcessTerminationReason reason);
  gboolean on_delete(GdkEvent* event);
  gboolean on_configure(GdkEventConfigure* event);
  void on_content_allocated(GdkRectangle* allocation);
  gboolean on_window_state(GdkEventWindowState* event);
  gboolean on_focus_in(GdkEvent* event);
  gboolean on_focus_out(GdkEvent* event);
  void on_realized();
  bool may_maximize() const;
  void on_destroy();

  ShellState& shell_;
  WindowConfig config_;
  GtkWindow* window_ = nullptr;        // owned by GTK's toplevel list
  WebKitWebView* web_view_ = nullptr;  // owned by the window
  GObjectPtr<WebKitWebContext> web_context_;
  std::optional<LabelReservation> labels_;
  std::unique_ptr<ViewDocument> document_;
  bool full_screen_ = false;
  WindowEvents events_;

  // The features, in the order they are attached; detached in reverse.
  std::unique_ptr<OfflineFallback> offline_fallback_;
  std::unique_ptr<CrashGuard> crash_guard_;
  std::unique_ptr<HangGuard> hang_guard_;
  std::unique_ptr<NavigationRules> navigation_rules_;
  std::unique_ptr<ScriptDialogs> script_dialogs_;
  std::unique_ptr<MediaPermissions> media_permissions_;
  std::unique_ptr<FileChooser> file_chooser_;    // outside a kiosk
  std::unique_ptr<KioskDialogs> kiosk_dialogs_;  // kiosk builds only
  std::unique_ptr<KeyRouting> key_routing_;
  std::unique_ptr<ActivationClicks> activation_clicks_;
  std::unique_ptr<SideButtons> side_buttons_;
  std::unique_ptr<ContextMenuFilter> context_menu_filter_;
  std::unique_ptr<GestureZoomBlock> gesture_zoom_block_;
  std::unique_ptr<DropHandler> drop_handler_;
  std::unique_ptr<ScaleWatch> scale_watch_;
  std::unique_ptr<DiagnosticsVisit> diagnostics_visit_;  // shop builds only
  std::unique_ptr<ThemeFollower> theme_follower_;
  std::unique_ptr<KioskLock> kiosk_lock_;  // kiosk builds only
  // Customer display builds only; its window goes with this one.
  std::unique_ptr<CustomerDisplay> customer_display_;
};

}  // namespace kavru::gtk
