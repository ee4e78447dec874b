#include "shell/gtk/features/scale_watch.h"

#include <gdk/gdkx.h>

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

std::unique_ptr<ScaleWatch> ScaleWatch::attach(const WindowParts& parts) {
  return std::unique_ptr<ScaleWatch>(new ScaleWatch(parts));
}

ScaleWatch::ScaleWatch(const WindowParts& parts)
    : parts_(parts),
      changes_(scale_factor()),  // reads only `parts_`, made before it
      window_signals_(parts.window, this),
      settings_signals_(gtk_widget_get_settings(GTK_WIDGET(parts.window)), this) {
  connect_signal<"notify::scale-factor", &ScaleWatch::on_scale_changed>(parts.window, this);
  connect_signal<"notify::gtk-xft-dpi", &ScaleWatch::on_scale_changed>(
      gtk_widget_get_settings(GTK_WIDGET(parts.window)), this);
}

double ScaleWatch::scale_factor() const {
  GtkWidget* window = GTK_WIDGET(parts_.window);
  return reported_scale_factor(gtk_widget_get_scale_factor(window), text_resolution(window));
}

void ScaleWatch::on_scale_changed(GParamSpec*) {
  if (auto factor = changes_.changed_to(scale_factor())) {
    parts_.raise_event("scale-change", {{"scaleFactor", *factor}});
  }
}

}  // namespace kavru::gtk
