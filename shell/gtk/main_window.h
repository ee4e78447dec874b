#pragma once
// The main window: a GTK window whose content is the menu bar above one
// WebKit web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "config/window_config.h"
#include "policy/activation_filter.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/hang_policy.h"
#include "shell/gtk/kiosk_policy.h"
#include "shell/gtk/offline_policy.h"
#include "shell/gtk/shell_state.h"
#include "shell/gtk/touch_filter.h"
#include "shell/label_reservation.h"
#include "shell/window_events.h"

namespace kavru::gtk {

class DropHandler;

// What the side buttons need to remember between a press and its release.
struct SideButtonState {
  unsigned held_mask = 0;  // DOM `buttons` bits of the side buttons held now
  unsigned last_button = 0;
  guint32 last_press_time = 0;
  int click_count = 0;
};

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
  SideButtonState& side_buttons() { return side_buttons_; }
  activation::ActivationFilter& activation_filter() { return activation_filter_; }
  // Whether the file input the page opened last asks for folders.
  bool& folder_input_hint() { return folder_input_hint_; }

  // Runs `script` in the main frame; queued until the first page commits.
  void evaluate_script(std::string script);

  // Hands the website data to disk; called once the event loop has ended.
  void flush_website_data();

  // Raises a window event for page listeners.
  void raise_event(std::string_view word, const nlohmann::json& payload);

  // Whether keys must reach the menu's shortcuts before the page: only
  // while the page does not answer.
  bool keys_to_menu_first() const { return hang_guard_ && hang_guard_->keys_to_menu_first(); }
  // Ends the web process of a page that does not answer; the page then
  // reloads as after a crash.
  void end_web_process();

  // Asks the window to close, as its close button does.
  void request_close();
  void toggle_full_screen();
  void toggle_maximized();

 private:
  MainWindow(ShellState& shell, const WindowConfig& config);
  Result<void> build();
  void apply_window_options(int menu_bar_height);
  void connect_signals();
  void disconnect_all();
  void on_load_changed(WebKitLoadEvent event);
  void on_web_process_terminated(WebKitWebProcessTerminationReason reason);
  gboolean on_delete();
  void on_configure(const GdkEventConfigure& event);
  void on_content_allocated(int width, int height);
  gboolean on_window_state(const GdkEventWindowState& event);
  void on_destroy();

  ShellState& shell_;
  WindowConfig config_;
  GtkWindow* window_ = nullptr;        // owned by GTK's toplevel list
  WebKitWebView* web_view_ = nullptr;  // owned by the window
  GObjectPtr<WebKitWebContext> web_context_;
  std::unique_ptr<DropHandler> drop_handler_;
  std::optional<LabelReservation> labels_;
  bool committed_ = false;
  bool full_screen_ = false;
  bool maximized_ = false;
  WindowEvents events_;
  std::vector<std::string> pending_scripts_;
  SideButtonState side_buttons_;
  activation::ActivationFilter activation_filter_;
  bool folder_input_hint_ = false;
  std::unique_ptr<OfflineFallback> offline_fallback_;
  std::unique_ptr<HangGuard> hang_guard_;
  std::unique_ptr<GestureZoomBlock> gesture_zoom_block_;
  std::unique_ptr<KioskLock> kiosk_lock_;  // kiosk builds only
  bool reload_after_termination_ = false;
};

}  // namespace kavru::gtk
