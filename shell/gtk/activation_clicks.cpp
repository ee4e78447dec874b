// The press that brings the window to the front, and what follows it until
// it ends, never reach the web view (see policy/activation_filter.h). The
// handlers are connected to the view before any other of the program's, so
// that the side buttons' handler sees no activating press either.
#include <gdk/gdkx.h>

#include <cstdint>
#include <optional>

#include "policy/activation_filter.h"
#include "common/callback_boundary.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/window_behaviours.h"

namespace kavru::gtk {

namespace {

using activation::Pointer;
using activation::Route;

// The display's clock now, which the events' times are read on. Only X11
// tells it, and it answers through a property change on the window: one that
// does not report those would wait for the answer for ever (the installer
// asks for them).
std::optional<std::uint32_t> display_time(GtkWidget* toplevel) {
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (!window || !GDK_IS_X11_WINDOW(window) ||
      !(gdk_window_get_events(window) & GDK_PROPERTY_CHANGE_MASK))
    return std::nullopt;
  return gdk_x11_get_server_time(window);
}

gboolean on_focus_in(GtkWidget* toplevel, GdkEventFocus*, gpointer self) {
  at_boundary("focus-in-event", [&] {
    static_cast<MainWindow*>(self)->activation_filter().activated(display_time(toplevel));
  });
  return FALSE;
}

bool window_is_active(GtkWidget* view) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(view);
  return GTK_IS_WINDOW(toplevel) && gtk_window_is_active(GTK_WINDOW(toplevel));
}

gboolean on_button(GtkWidget* view, GdkEventButton* event, gpointer self) {
  return at_boundary("a button event", [&]() -> gboolean {
    auto& filter = static_cast<MainWindow*>(self)->activation_filter();
    const Pointer button{Pointer::Kind::button, event->button};
    Route route = Route::to_view;
    if (event->type == GDK_BUTTON_PRESS) {
      route = filter.press(button, event->time, window_is_active(view));
    } else if (event->type == GDK_BUTTON_RELEASE) {
      route = filter.end(button);
    } else {
      route = filter.follow(button);  // GDK's double and triple presses
    }
    return route == Route::held_back;
  });
}

gboolean on_touch(GtkWidget* view, GdkEventTouch* event, gpointer self) {
  return at_boundary("touch-event", [&]() -> gboolean {
    auto& filter = static_cast<MainWindow*>(self)->activation_filter();
    const Pointer finger{Pointer::Kind::finger, reinterpret_cast<std::uintptr_t>(event->sequence)};
    Route route = Route::to_view;
    if (event->type == GDK_TOUCH_BEGIN) {
      route = filter.press(finger, event->time, window_is_active(view));
    } else if (event->type == GDK_TOUCH_END || event->type == GDK_TOUCH_CANCEL) {
      route = filter.end(finger);
    } else {
      route = filter.follow(finger);
    }
    return route == Route::held_back;
  });
}

}  // namespace

void install_activation_filter(MainWindow& window) {
  gtk_widget_add_events(GTK_WIDGET(window.window()), GDK_PROPERTY_CHANGE_MASK);
  g_signal_connect(window.window(), "focus-in-event", G_CALLBACK(on_focus_in), &window);
  g_signal_connect(window.web_view(), "button-press-event", G_CALLBACK(on_button), &window);
  g_signal_connect(window.web_view(), "button-release-event", G_CALLBACK(on_button), &window);
  g_signal_connect(window.web_view(), "touch-event", G_CALLBACK(on_touch), &window);
}

}  // namespace kavru::gtk
