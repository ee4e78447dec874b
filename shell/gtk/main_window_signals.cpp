// What the main window does when its window or web view reports something.
#include "common/callback_boundary.h"
#include "common/journal.h"
#include "shell/gtk/features/crash_guard.h"
#include "shell/gtk/glib/signal_connection.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/view_document.h"

namespace kavru::gtk {

// The view's "close" (a page's window.close(), also one an inner frame calls
// on the top window) is left unanswered on purpose: only the cashier closes
// the till's window, with the close button, Close Window or Quit. A page that
// closed it would leave the till without its sales screen.
void MainWindow::connect_signals() {
  connect_signal<"load-changed", &MainWindow::on_load_changed>(web_view_, this);
  connect_signal<"notify", &MainWindow::on_uri_changed>(web_view_, this, "uri");
  connect_signal<"print", &MainWindow::on_print_request, OnFailure::handled>(web_view_, this);
  connect_signal<"web-process-terminated", &MainWindow::on_web_process_terminated>(web_view_, this);
  connect_signal<"delete-event", &MainWindow::on_delete>(window_, this);
  connect_signal<"configure-event", &MainWindow::on_configure>(window_, this);
  connect_signal<"size-allocate", &MainWindow::on_content_allocated>(web_view_, this);
  connect_signal<"window-state-event", &MainWindow::on_window_state>(window_, this);
  connect_signal<"focus-in-event", &MainWindow::on_focus_in>(window_, this);
  connect_signal<"focus-out-event", &MainWindow::on_focus_out>(window_, this);
  connect_signal<"realize", &MainWindow::on_realized>(window_, this);
  connect_signal<"destroy", &MainWindow::on_destroy>(window_, this);
}

void MainWindow::disconnect_all() {
  if (web_view_) {
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(web_view_), this);
    g_signal_handlers_disconnect_by_data(web_view_, this);
  }
  g_signal_handlers_disconnect_by_data(window_, this);
}

void MainWindow::on_load_changed(WebKitLoadEvent event) {
  if (event == WEBKIT_LOAD_COMMITTED && document_) document_->committed();
}

void MainWindow::on_uri_changed(GParamSpec* /*property*/) {
  if (document_) document_->address_changed();
}

// A page's own print() reaches the view only from inner frames (the main
// frame's is the bridge's), and a print dialog would stall the till behind a
// modal window that any frame could open. Nothing is printed and no dialog
// opens, in every build; the POS page prints through window.print().
// NOLINTNEXTLINE(readability-convert-member-functions-to-static): a signal handler is a member
gboolean MainWindow::on_print_request(WebKitPrintOperation* /*operation*/) { return TRUE; }

void MainWindow::on_web_process_terminated(WebKitWebProcessTerminationReason reason) {
  journal::write(journal::web_process_ended(reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
                                            : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                                ? "exceeded its memory limit"
                                                : "ended by the program"));
  // A new web process would come from an engine an update has replaced.
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API && shell_.updates &&
      shell_.updates->restart_for_ended_web_process()) {
    return;
  }
  if (!crash_guard_) return;
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return crash_guard_->on_process_ended();
  crash_guard_->on_process_ended_on_request();
}

// No page can register a close-requested listener with this program's access
// table, so nothing holds the close back: the window goes at once.
gboolean MainWindow::on_delete(GdkEvent* /*event*/) {
  raise_event("close-requested", nullptr);
  gtk_widget_destroy(GTK_WIDGET(window_));
  return TRUE;
}

gboolean MainWindow::on_configure(GdkEventConfigure* event) {
  events_.moved(event->x, event->y);
  return FALSE;
}

// The content is the web view, so its allocation is the content size.
void MainWindow::on_content_allocated(GdkRectangle* allocation) {
  events_.resized(allocation->width, allocation->height);
}

gboolean MainWindow::on_window_state(GdkEventWindowState* event) {
  full_screen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

gboolean MainWindow::on_focus_in(GdkEvent* /*event*/) {
  raise_event("focus", nullptr);
  return FALSE;
}

gboolean MainWindow::on_focus_out(GdkEvent* /*event*/) {
  raise_event("blur", nullptr);
  return FALSE;
}

}  // namespace kavru::gtk
