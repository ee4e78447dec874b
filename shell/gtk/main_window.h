#pragma once
// The main window: a GTK window whose content is the menu bar above one
// WebKit web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "config/window_config.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/offline_fallback.h"
#include "shell/gtk/shell_state.h"

namespace kavru::gtk {

class MainWindow {
 public:
  // Creates the window and its web view and starts loading the start address.
  // The error is the start-up report's cause.
  static std::variant<std::unique_ptr<MainWindow>, std::string> create(ShellState& shell,
                                                                      const WindowConfig& config);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  const std::string& label() const { return config_.label; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }
  ShellState& shell() const { return shell_; }

  // Runs `script` in the main frame; queued until the first page commits.
  void evaluate_script(std::string script);

 private:
  MainWindow(ShellState& shell, const WindowConfig& config);
  std::variant<bool, std::string> build();
  void on_load_changed(WebKitLoadEvent event);
  void on_destroy();

  ShellState& shell_;
  WindowConfig config_;
  GtkWindow* window_ = nullptr;      // owned by GTK's toplevel list
  WebKitWebView* web_view_ = nullptr;  // owned by the window
  GObjectPtr<WebKitWebContext> web_context_;
  bool committed_ = false;
  std::vector<std::string> pending_scripts_;
  std::unique_ptr<OfflineFallback> offline_fallback_;
};

}  // namespace kavru::gtk
