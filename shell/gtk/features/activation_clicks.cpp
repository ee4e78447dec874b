// The handlers are connected to the view before any other of the program's,
// so that the side buttons' handler sees no activating press either.
#include "shell/gtk/features/activation_clicks.h"

#include <gdk/gdkx.h>

#include <cstdint>
#include <optional>

namespace kavru::gtk {

namespace {

using activation::Pointer;
using activation::Route;

// The display's clock now, which the events' times are read on. Only X11
// tells it, and it answers through a property change on the window: one that
// does not report those would wait for the answer for ever (attaching asks
// for them).
std::optional<std::uint32_t> display_time(GtkWidget* toplevel) {
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (!window || !GDK_IS_X11_WINDOW(window) ||
      !(gdk_window_get_events(window) & GDK_PROPERTY_CHANGE_MASK))
    return std::nullopt;
  return gdk_x11_get_server_time(window);
}

}  // namespace

std::unique_ptr<ActivationClicks> ActivationClicks::attach(const WindowParts& parts) {
  return std::unique_ptr<ActivationClicks>(new ActivationClicks(parts));
}

ActivationClicks::ActivationClicks(const WindowParts& parts)
    : parts_(parts), window_signals_(parts.window, this), view_signals_(parts.web_view, this) {
  gtk_widget_add_events(GTK_WIDGET(parts.window), GDK_PROPERTY_CHANGE_MASK);
  connect_signal<"focus-in-event", &ActivationClicks::on_focus_in>(parts.window, this);
  connect_signal<"button-press-event", &ActivationClicks::on_button>(parts.web_view, this);
  connect_signal<"button-release-event", &ActivationClicks::on_button>(parts.web_view, this);
  connect_signal<"touch-event", &ActivationClicks::on_touch>(parts.web_view, this);
}

gboolean ActivationClicks::on_focus_in(GdkEventFocus*) {
  filter_.activated(display_time(GTK_WIDGET(parts_.window)));
  return FALSE;
}

bool ActivationClicks::window_is_active() const { return gtk_window_is_active(parts_.window); }

gboolean ActivationClicks::on_button(GdkEventButton* event) {
  const Pointer button{Pointer::Kind::button, event->button};
  Route route = Route::to_view;
  if (event->type == GDK_BUTTON_PRESS) {
    route = filter_.press(button, event->time, window_is_active());
  } else if (event->type == GDK_BUTTON_RELEASE) {
    route = filter_.end(button);
  } else {
    route = filter_.follow(button);  // GDK's double and triple presses
  }
  return route == Route::held_back;
}

gboolean ActivationClicks::on_touch(GdkEventTouch* event) {
  const Pointer finger{Pointer::Kind::finger, reinterpret_cast<std::uintptr_t>(event->sequence)};
  Route route = Route::to_view;
  if (event->type == GDK_TOUCH_BEGIN) {
    route = filter_.press(finger, event->time, window_is_active());
  } else if (event->type == GDK_TOUCH_END || event->type == GDK_TOUCH_CANCEL) {
    route = filter_.end(finger);
  } else {
    route = filter_.follow(finger);
  }
  return route == Route::held_back;
}

}  // namespace kavru::gtk
