// Page first: the web view takes every key press, and WebKit hands back the
// ones the page leaves unhandled by delivering the same event to the window a
// second time. Only then are the menu's shortcuts offered the key. A page
// that does not answer never hands a key back, so meanwhile the shortcuts see
// each key first.
#include "common/callback_boundary.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/window_behaviours.h"

namespace kavru::gtk {

namespace {

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self) {
  return at_boundary(
      "key-press-event",
      [&]() -> gboolean {
        GtkWindow* window = GTK_WINDOW(widget);
        if (static_cast<MainWindow*>(self)->keys_to_menu_first() &&
            gtk_window_activate_key(window, event))
          return TRUE;
        if (gtk_window_propagate_key_event(window, event)) return TRUE;
        if (gtk_window_activate_key(window, event)) return TRUE;
        gtk_bindings_activate_event(G_OBJECT(window), event);
        // Never FALSE: the default handler would give the returned key to the web
        // view again, which returns it again, without end.
        return TRUE;
      },
      [] { return TRUE; });
}

}  // namespace

void install_key_routing(MainWindow& window) {
  g_signal_connect(window.window(), "key-press-event", G_CALLBACK(on_key_press), &window);
}

}  // namespace kavru::gtk
