// The window options of the configuration.
#include "shell/gtk/main_window.h"

namespace kavru::gtk {

namespace {

GdkRGBA rgba_of(const Color& color) {
  return {color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
}

// A transparent window draws with an alpha channel, where the display has
// one, and leaves its background unpainted, so that what the page leaves
// clear shows what lies behind the window (under a compositing manager).
void make_transparent(GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
    gtk_widget_set_visual(widget, visual);
  }
  gtk_widget_set_app_paintable(widget, TRUE);
}

}  // namespace

// A window the options make not resizable is not maximised either: the
// window manager would give it the whole screen all the same.
bool MainWindow::may_maximize() const { return config_.resizable && config_.maximizable; }

// Sizes are of the content area, the web view: the menu bar sits above it, so
// the window is that much taller.
void MainWindow::apply_window_options(int menu_bar_height) {
  auto whole = [](double points) { return static_cast<int>(points + 0.5); };
  gtk_widget_set_size_request(GTK_WIDGET(web_view_), whole(config_.min_width.value_or(1)),
                              whole(config_.min_height.value_or(1)));
  if (config_.max_width || config_.max_height) {
    GdkGeometry geometry{};
    geometry.max_width = config_.max_width ? whole(*config_.max_width) : G_MAXINT / 2;
    geometry.max_height =
        config_.max_height ? whole(*config_.max_height) + menu_bar_height : G_MAXINT / 2;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MAX_SIZE);
  }
  gtk_window_set_default_size(window_, whole(config_.width),
                              whole(config_.height) + menu_bar_height);
  gtk_window_set_resizable(window_, config_.resizable);
  gtk_window_set_decorated(window_, config_.decorations);
  gtk_window_set_deletable(window_, config_.closable);
  gtk_window_set_keep_above(window_, config_.always_on_top);
  gtk_window_set_keep_below(window_, config_.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window_, config_.skip_taskbar);
  gtk_window_set_accept_focus(window_, config_.focusable);
  gtk_window_set_focus_on_map(window_, config_.focus);
  // A window that is to be centred as well ends centred: the position is
  // not applied at all.
  if (config_.x && config_.y && !config_.center) {
    gtk_window_move(window_, whole(*config_.x), whole(*config_.y));
  } else {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  }
  if (config_.transparent) make_transparent(window_);
  // The view paints its background before the page does and wherever the
  // page paints none: the colour of the options, or none in a transparent
  // window.
  if (config_.background_color) {
    const GdkRGBA color = rgba_of(*config_.background_color);
    webkit_web_view_set_background_color(web_view_, &color);
  } else if (config_.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(web_view_, &clear);
  }
  if (config_.visible_on_all_workspaces) gtk_window_stick(window_);
  if (config_.maximized) gtk_window_maximize(window_);
  if (config_.fullscreen) gtk_window_fullscreen(window_);
}

// The window manager is told which of its functions the window allows, once
// GTK has made the window's surface. Not setting them leaves them all, less
// what GTK itself takes away (closing, for a window that is not closable).
void MainWindow::on_realized() {
  if (config_.maximizable && config_.minimizable) return;
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!surface) return;
  // The functions listed, without GDK_FUNC_ALL: some window managers
  // (openbox) read "all but these" as all.
  int functions = GDK_FUNC_MOVE;
  if (config_.resizable) functions |= GDK_FUNC_RESIZE;
  if (may_maximize()) functions |= GDK_FUNC_MAXIMIZE;
  if (config_.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (config_.closable) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(surface, static_cast<GdkWMFunction>(functions));
}

}  // namespace kavru::gtk
