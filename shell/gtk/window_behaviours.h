#pragma once
// The main window's reactions to what the page and the user do, each wired to
// the window's widgets by one installer. Every handler takes the MainWindow as
// its data, so the window disconnects them all when it goes.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "config/window_config.h"
#include "shell/app_context.h"
#include "shell/gtk/gobject_ptr.h"

namespace kavru::gtk {

class MainWindow;

// A web context whose website data (cookies, local storage, caches) lives in
// the per-user data and cache folders of `identifier`, and which never lets a
// download start.
GObjectPtr<WebKitWebContext> make_web_context(const std::string& identifier);

// Waits until the network side has answered for the stored website data, so
// that what the page stored last is on disk before the process ends.
void flush_website_data(WebKitWebContext* context);

// Gives the window every size of the program's icon.
void set_window_icons(GtkWindow* window, const AppContext& context);

// Web view settings that no window option decides.
void apply_web_view_settings(WebKitWebView* web_view, const WindowConfig& config);
// Given to the view when it is made: media may play without a user gesture.
GObjectPtr<WebKitWebsitePolicies> make_website_policies();

// Navigation, new windows and responses; then the three below.
void install_page_policies(MainWindow& window);
// Script dialogs (alert, confirm, prompt, leaving the page).
void install_script_dialogs(MainWindow& window);
// Camera, microphone and screen capture requests.
void install_media_permissions(MainWindow& window);
// File inputs: the chooser, and whether the input asks for folders.
void install_file_chooser(MainWindow& window);

// Key presses go to the page first; only the ones it leaves unhandled reach
// the menu's shortcuts, except while the page does not answer.
void install_key_routing(MainWindow& window);

// The context menu offers only what the window lets the page do.
void install_context_menu_filter(MainWindow& window);

// The click or tap that brings the window to the front only activates it.
// Installed before the side buttons, so that it sees every press first.
void install_activation_filter(MainWindow& window);

// Side buttons reach the page as synthetic mouse events instead of the view.
void install_side_buttons(MainWindow& window);

// Every drag from outside the view goes to the window's drop handler.
class DropHandler {
 public:
  explicit DropHandler(MainWindow& window);
  ~DropHandler();
  DropHandler(const DropHandler&) = delete;
  DropHandler& operator=(const DropHandler&) = delete;

  gboolean on_motion(GdkDragContext* context, int x, int y, guint time);
  gboolean on_leave(GdkDragContext* context);
  gboolean on_drop(GdkDragContext* context, int x, int y, guint time);
  gboolean on_data(GdkDragContext* context, int x, int y, GtkSelectionData* data, guint time);
  void finish_leave();

 private:
  bool from_own_view(GdkDragContext* context) const;

  MainWindow& window_;
  bool inside_ = false;
  bool dropping_ = false;
  bool data_requested_ = false;
  guint pending_leave_ = 0;
  int x_ = 0, y_ = 0;
};

}  // namespace kavru::gtk
