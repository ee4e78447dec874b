// What the main window does when its window or web view reports something.
#include "common/callback_boundary.h"
#include "shell/gtk/main_window.h"

namespace kavru::gtk {

void MainWindow::connect_signals() {
  g_signal_connect(web_view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     at_boundary("load-changed",
                                 [&] { static_cast<MainWindow*>(self)->on_load_changed(event); });
                   }),
                   this);
  g_signal_connect(
      web_view_, "web-process-terminated",
      G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
        at_boundary("web-process-terminated",
                    [&] { static_cast<MainWindow*>(self)->on_web_process_terminated(reason); });
      }),
      this);
  // The view's "close" (a page's window.close(), also one an inner frame
  // calls on the top window) is left unanswered on purpose: only the cashier
  // closes the till's window, with the close button, Close Window or Quit. A
  // page that closed it would leave the till without its sales screen.
  g_signal_connect(
      window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
        return at_boundary("delete-event",
                           [&] { return static_cast<MainWindow*>(self)->on_delete(); });
      }),
      this);
  g_signal_connect(window_, "configure-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventConfigure* event, gpointer self) -> gboolean {
                     at_boundary("configure-event",
                                 [&] { static_cast<MainWindow*>(self)->on_configure(*event); });
                     return FALSE;
                   }),
                   this);
  g_signal_connect(web_view_, "size-allocate",
                   G_CALLBACK(+[](GtkWidget*, GdkRectangle* allocation, gpointer self) {
                     at_boundary("size-allocate", [&] {
                       static_cast<MainWindow*>(self)->on_content_allocated(allocation->width,
                                                                            allocation->height);
                     });
                   }),
                   this);
  g_signal_connect(window_, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) {
                     return at_boundary("window-state-event", [&] {
                       return static_cast<MainWindow*>(self)->on_window_state(*event);
                     });
                   }),
                   this);
  g_signal_connect(
      window_, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
        at_boundary("focus-in-event",
                    [&] { static_cast<MainWindow*>(self)->raise_event("focus", nullptr); });
        return FALSE;
      }),
      this);
  g_signal_connect(
      window_, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
        at_boundary("focus-out-event",
                    [&] { static_cast<MainWindow*>(self)->raise_event("blur", nullptr); });
        return FALSE;
      }),
      this);
  g_signal_connect(
      window_, "notify::scale-factor", G_CALLBACK(+[](GObject* window, GParamSpec*, gpointer self) {
        at_boundary("notify::scale-factor", [&] {
          static_cast<MainWindow*>(self)->raise_event(
              "scale-change", {{"scaleFactor", gtk_widget_get_scale_factor(GTK_WIDGET(window))}});
        });
      }),
      this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     at_boundary("destroy", [&] { static_cast<MainWindow*>(self)->on_destroy(); });
                   }),
                   this);
}

void MainWindow::disconnect_all() {
  if (web_view_) {
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(web_view_), this);
    g_signal_handlers_disconnect_by_data(web_view_, this);
  }
  g_signal_handlers_disconnect_by_data(window_, this);
}

void MainWindow::on_load_changed(WebKitLoadEvent event) {
  if (event != WEBKIT_LOAD_COMMITTED || committed_) return;
  committed_ = true;
  for (auto& script : std::exchange(pending_scripts_, {})) evaluate_script(std::move(script));
}

void MainWindow::on_web_process_terminated(WebKitWebProcessTerminationReason reason) {
  if (!crash_guard_) return;
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return crash_guard_->on_process_ended();
  // A process ended on purpose stays ended, unless it was a hung page's.
  if (std::exchange(reload_after_termination_, false)) crash_guard_->reload();
}

// No page can register a close-requested listener with this program's access
// table, so nothing holds the close back: the window goes at once.
gboolean MainWindow::on_delete() {
  raise_event("close-requested", nullptr);
  gtk_widget_destroy(GTK_WIDGET(window_));
  return TRUE;
}

void MainWindow::on_configure(const GdkEventConfigure& event) { events_.moved(event.x, event.y); }

// The content is the web view, so its allocation is the content size.
void MainWindow::on_content_allocated(int width, int height) { events_.resized(width, height); }

gboolean MainWindow::on_window_state(const GdkEventWindowState& event) {
  full_screen_ = (event.new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  maximized_ = (event.new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return FALSE;
}

}  // namespace kavru::gtk
