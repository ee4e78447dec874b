// The window options of the configuration.
#include "shell/gtk/main_window.h"

namespace kavru::gtk {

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
  if (config_.x && config_.y) {
    gtk_window_move(window_, whole(*config_.x), whole(*config_.y));
  } else {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  }
  if (config_.visible_on_all_workspaces) gtk_window_stick(window_);
  if (config_.maximized) gtk_window_maximize(window_);
  if (config_.fullscreen) gtk_window_fullscreen(window_);
}

}  // namespace kavru::gtk
