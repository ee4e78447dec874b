#include "shell/gtk/features/scale_watch.h"

#include <gdk/gdkx.h>

#include "shell/gtk/main_window.h"

namespace kavru::gtk {

namespace {

// Elsewhere than on X11 the text scaling is only the size of text (a
// Wayland compositor gives fractional scales as whole ones and scales the
// picture itself), so it is left out.
int text_resolution(GtkWidget* window) {
  if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(window))) return 0;
  int xft_dpi = 0;
  g_object_get(gtk_widget_get_settings(window), "gtk-xft-dpi", &xft_dpi, nullptr);
  return xft_dpi;
}

}  // namespace

std::unique_ptr<ScaleWatch> ScaleWatch::attach(MainWindow& window) {
  return std::unique_ptr<ScaleWatch>(new ScaleWatch(window));
}

ScaleWatch::ScaleWatch(MainWindow& window)
    : window_(window),
      changes_(scale_factor()),  // reads only `window_`, made before it
      window_signals_(window.window(), this),
      settings_signals_(gtk_widget_get_settings(GTK_WIDGET(window.window())), this) {
  connect_signal<"notify::scale-factor", &ScaleWatch::on_scale_changed>(window.window(), this);
  connect_signal<"notify::gtk-xft-dpi", &ScaleWatch::on_scale_changed>(
      gtk_widget_get_settings(GTK_WIDGET(window.window())), this);
}

double ScaleWatch::scale_factor() const {
  GtkWidget* window = GTK_WIDGET(window_.window());
  return reported_scale_factor(gtk_widget_get_scale_factor(window), text_resolution(window));
}

void ScaleWatch::on_scale_changed(GParamSpec*) {
  if (auto factor = changes_.changed_to(scale_factor())) {
    window_.raise_event("scale-change", {{"scaleFactor", *factor}});
  }
}

}  // namespace kavru::gtk
