/*
 * Carries out calls that name a window or web view by its label. Scripts and address queries
 * search the list of registered documents, while zoom, dragging, maximising and printing look up
 * the main window alone. The list holds plain pointers it does not own, so each document must be
 * removed before it is destroyed.
 */
#include "shell/gtk/gtk_window_host.h"

#include <algorithm>
#include <utility>

#include "shell/gtk/main_window.h"
#include "shell/gtk/view_document.h"

namespace kavru::gtk {

MainWindow* GtkWindowHost::find(std::string_view label) const {
  MainWindow* window = shell_.main_window.get();
  // During teardown the label still matches after the web view pointer has been cleared, so the
  // last test keeps callers from using a null view.
  if (!window || window->label() != label || !window->web_view()) return nullptr;
  return window;
}

ViewDocument* GtkWindowHost::find_view(std::string_view label) const {
  auto found = std::find_if(views_.begin(), views_.end(),
                            [label](const ViewDocument* view) { return view->label() == label; });
  return found == views_.end() ? nullptr : *found;
}

ViewDocument* GtkWindowHost::find_view(const WebKitWebView* web_view) const {
  auto found = std::find_if(views_.begin(), views_.end(), [web_view](const ViewDocument* view) {
    return view->web_view() == web_view;
  });
  return found == views_.end() ? nullptr : *found;
}

void GtkWindowHost::add_view(ViewDocument& view) { views_.push_back(&view); }

// Matches by address, not label; removing a view that was never added does nothing.
void GtkWindowHost::remove_view(ViewDocument& view) { std::erase(views_, &view); }

bool GtkWindowHost::has_webview(std::string_view label) const {
  return find_view(label) != nullptr;
}

std::string GtkWindowHost::document_address(std::string_view label) const {
  const ViewDocument* view = find_view(label);
  return view ? view->document_uri() : std::string();
}

void GtkWindowHost::run_script(std::string_view label, std::string script) {
  if (ViewDocument* view = find_view(label)) view->evaluate_script(std::move(script));
}

void GtkWindowHost::set_zoom(std::string_view label, double level) {
  if (MainWindow* window = find(label)) webkit_web_view_set_zoom_level(window->web_view(), level);
}

DragStart GtkWindowHost::start_dragging(std::string_view label) {
  MainWindow* window = find(label);
  // A null at any step falls through to `no_pointer`, so an unknown label gives that answer too.
  GdkDisplay* display = window ? gtk_widget_get_display(GTK_WIDGET(window->window())) : nullptr;
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return DragStart::no_pointer;
  int x = 0, y = 0;
  // The move starts from root window coordinates, which is what this call reports.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window->window(), GDK_BUTTON_PRIMARY, x, y,
                             gtk_get_current_event_time());
  return DragStart::started;
}

void GtkWindowHost::toggle_maximize(std::string_view label) {
  if (MainWindow* window = find(label)) window->toggle_maximized();
}

PrintedView GtkWindowHost::view_of(std::string label) const {
  // The lookup runs at each call, so a window closed meanwhile gives nullptr, not a stale view.
  // The function captures `this`, so the host must outlive it.
  return [this, label = std::move(label)]() -> WebKitWebView* {
    MainWindow* window = find(label);
    return window ? window->web_view() : nullptr;
  };
}

void GtkWindowHost::print(std::string label, std::function<void(PrintEnd)> done) {
  print_dialog_.print(view_of(std::move(label)), std::move(done));
}

}  // namespace kavru::gtk
