// Page first: the web view takes every key press, and WebKit hands back the
// ones the page leaves unhandled by delivering the same event to the window a
// second time. Only then are the menu's shortcuts offered the key. A page
// that does not answer never hands a key back, so meanwhile the shortcuts see
// each key first.
#include "shell/gtk/features/key_routing.h"

#include "shell/gtk/features/hang_guard.h"

namespace kavru::gtk {

std::unique_ptr<KeyRouting> KeyRouting::attach(const WindowParts& parts, const HangGuard& hang) {
  return std::unique_ptr<KeyRouting>(new KeyRouting(parts, hang));
}

// Never "not handled", also when routing failed: the default handler would
// give the returned key to the web view again, which returns it again,
// without end.
KeyRouting::KeyRouting(const WindowParts& parts, const HangGuard& hang)
    : parts_(parts), hang_(hang), window_signals_(parts.window, this) {
  connect_signal<"key-press-event", &KeyRouting::on_key_press, OnFailure::handled>(parts.window,
                                                                                   this);
}

gboolean KeyRouting::on_key_press(GdkEventKey* event) {
  GtkWindow* window = parts_.window;
  if (hang_.keys_to_menu_first() && gtk_window_activate_key(window, event)) return TRUE;
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  if (gtk_window_activate_key(window, event)) return TRUE;
  gtk_bindings_activate_event(G_OBJECT(window), event);
  return TRUE;
}

}  // namespace kavru::gtk
