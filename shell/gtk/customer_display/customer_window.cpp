#include "shell/gtk/customer_display/customer_window.h"

#include <utility>

#include "page_scripts/page_scripts.h"
#include "policy/customer_page.h"
#include "shell/gtk/features/crash_guard.h"
#include "shell/gtk/features/gesture_zoom_block.h"
#include "shell/gtk/features/kiosk_dialogs.h"
#include "shell/gtk/features/navigation_rules.h"
#include "shell/gtk/features/offline_fallback.h"
#include "shell/gtk/features/script_dialogs.h"
#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/gobject_ptr.h"
#include "shell/gtk/shell_state.h"
#include "shell/gtk/transport/install_bridge.h"
#include "shell/gtk/view_document.h"
#include "url/origin.h"

namespace kavru::gtk {

namespace {

// The offline page hides its button here; the style sheet applies to the
// program's own pages only, never to the POS page.
void add_offline_style(WebKitUserContentManager* content_manager) {
  const std::string source(offline_without_button_style());
  const std::string local_pages = std::string(url::kLocalRoot) + "*";
  const char* allowed[] = {local_pages.c_str(), nullptr};
  WebKitUserStyleSheet* sheet =
      webkit_user_style_sheet_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_STYLE_LEVEL_USER, allowed, nullptr);
  webkit_user_content_manager_add_style_sheet(content_manager, sheet);
  webkit_user_style_sheet_unref(sheet);
}

int monitor_number(GdkDisplay* display, GdkMonitor* monitor) {
  for (int i = 0, count = gdk_display_get_n_monitors(display); i < count; ++i) {
    if (gdk_display_get_monitor(display, i) == monitor) return i;
  }
  return -1;
}

}  // namespace

Result<std::unique_ptr<CustomerWindow>> CustomerWindow::create(ShellState& shell,
                                                               WebKitWebView* main_view,
                                                               const std::string& address,
                                                               GdkMonitor* monitor) {
  std::unique_ptr<CustomerWindow> window(new CustomerWindow(shell));
  if (auto built = window->build(main_view, address, monitor); !built) return built.error();
  return window;
}

CustomerWindow::CustomerWindow(ShellState& shell)
    : shell_(shell), events_(*shell.bridge, std::string(customer::kLabel)) {}

Result<void> CustomerWindow::build(WebKitWebView* main_view, const std::string& address,
                                   GdkMonitor* monitor) {
  auto reserved = LabelReservation::reserve(shell_.registry, std::string(customer::kLabel));
  if (!reserved) return reserved.error();
  labels_.emplace(std::move(*reserved));

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (!window_) return Error{"failed to create window"};
  gtk_window_set_title(window_, "Kavru POS (customer display)");
  gtk_window_set_role(window_, "customer-display");
  gtk_window_set_decorated(window_, FALSE);
  // The cashier's keys and the scanner's never come here: the window
  // manager is asked not to focus it, even when it is shown or clicked.
  gtk_window_set_accept_focus(window_, FALSE);
  gtk_window_set_focus_on_map(window_, FALSE);
  gtk_window_set_skip_taskbar_hint(window_, TRUE);
  gtk_window_set_skip_pager_hint(window_, TRUE);

  // Its own content manager holds the page scripts under its own label and
  // its own message channel; the rest (web process, website data, settings)
  // is the main view's.
  auto content_manager =
      GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", main_view,
                                           "user-content-manager", content_manager.get(), nullptr));
  if (!web_view_) return Error{"failed to create webview: no web view"};
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  document_ = std::make_unique<ViewDocument>(shell_, std::string(customer::kLabel), web_view_);
  if (shell_.start.bridge == BridgeInstall::installed) {
    install_bridge(shell_, std::string(customer::kLabel), content_manager.get());
  }
  add_offline_style(content_manager.get());

  attach_features(address);
  // Shown, and so sized to the monitor and mapped, before its page starts:
  // the page's first scripts see their window at its size and visible.
  // Showing the toplevel allocates its child at the window's size and maps
  // it there and then. The view is drawn only after its first commit
  // (on_view_draw).
  place_on(monitor);
  gtk_widget_show(GTK_WIDGET(web_view_));
  gtk_widget_show(GTK_WIDGET(window_));
  webkit_web_view_load_uri(web_view_, address.c_str());
  return {};
}

WindowParts CustomerWindow::parts() {
  return WindowParts{window_, web_view_, shell_.application, shell_.start.test_observer, events_};
}

void CustomerWindow::attach_features(const std::string& address) {
  const WindowParts parts = this->parts();
  const std::string& pos_url = shell_.start.context->config->pos_url;
  offline_fallback_ =
      OfflineFallback::attach(parts, url::allowed_origin(pos_url), OfflineButton::hidden);
  crash_guard_ = CrashGuard::attach(parts, address);
  view_signals_.emplace(web_view_, this);
  window_signals_.emplace(window_, this);
  connect_signal<"load-changed", &CustomerWindow::on_load_changed>(web_view_, this);
  connect_signal<"draw", &CustomerWindow::on_view_draw>(web_view_, this);
  connect_signal<"notify", &CustomerWindow::on_uri_changed>(web_view_, this, "uri");
  connect_signal<"print", &CustomerWindow::on_print_request, OnFailure::handled>(web_view_, this);
  connect_signal<"context-menu", &CustomerWindow::on_context_menu, OnFailure::handled>(web_view_,
                                                                                       this);
  connect_signal<"web-process-terminated", &CustomerWindow::on_web_process_terminated>(web_view_,
                                                                                       this);
  connect_signal<"delete-event", &CustomerWindow::on_delete, OnFailure::handled>(window_, this);
  connect_signal<"window-state-event", &CustomerWindow::on_window_state>(window_, this);
  navigation_rules_ = NavigationRules::attach(parts, document_->navigation_gate(),
                                              NavigationScope::pos_origin, pos_url);
  script_dialogs_ = ScriptDialogs::attach(parts);
  dialogs_ = KioskDialogs::attach(parts);
  gesture_zoom_block_ = GestureZoomBlock::attach(parts);
}

CustomerWindow::~CustomerWindow() {
  gesture_zoom_block_.reset();
  dialogs_.reset();
  script_dialogs_.reset();
  navigation_rules_.reset();
  window_signals_.reset();
  view_signals_.reset();
  crash_guard_.reset();
  offline_fallback_.reset();
  document_.reset();
  if (window_) gtk_widget_destroy(GTK_WIDGET(std::exchange(window_, nullptr)));
  web_view_ = nullptr;
  labels_.reset();
}

// Full screen on the monitor, and before that moved and sized to it, so that
// it covers the monitor under a window manager that leaves full screen to the
// window, or with none at all.
void CustomerWindow::place_on(GdkMonitor* monitor) {
  monitor_ = monitor;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  area_ = area;
  gtk_window_move(window_, area.x, area.y);
  gtk_window_set_default_size(window_, area.width, area.height);
  gtk_window_resize(window_, area.width, area.height);
  const int number = monitor_number(gdk_monitor_get_display(monitor), monitor);
  if (number >= 0)
    gtk_window_fullscreen_on_monitor(window_, gtk_window_get_screen(window_), number);
}

bool CustomerWindow::covers(GdkMonitor* monitor) const {
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  return monitor == monitor_ && gdk_rectangle_equal(&area, &area_);
}

void CustomerWindow::on_load_changed(WebKitLoadEvent event) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  document_->committed();
  first_commit_ = Commit::done;
}

// The view is mapped and sized before its page starts, so that the page lays
// itself out at the monitor's size and visible, but it is drawn only from its
// first commit on; until then the window shows its own background. The view
// joins the main view's running web process, and a draw of it waits for
// that process's next frame: a provisional page gives none before the
// response's policy decision, which waits for this very thread, so a draw
// during the provisional load stood the whole program still, the cashier's
// window too, for the half second after which the wait gives up, at every
// monitor plugged in. Nor is it drawn at the commit itself: drawn then, it
// waits the tenth of a second the committed page takes to its first frame.
// WebKit asks for a draw once that frame has come, and that draw does not
// wait.
gboolean CustomerWindow::on_view_draw(cairo_t* /*cr*/) {
  return first_commit_ == Commit::awaited ? TRUE : FALSE;
}

void CustomerWindow::on_uri_changed(GParamSpec* /*property*/) { document_->address_changed(); }

// No print dialog opens from any frame of the customer page.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static): a signal handler is a member
gboolean CustomerWindow::on_print_request(WebKitPrintOperation* /*operation*/) { return TRUE; }

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): a signal handler is a member
gboolean CustomerWindow::on_context_menu(WebKitContextMenu* /*menu*/, GdkEvent* /*event*/,
                                         WebKitHitTestResult* /*hit*/) {
  return TRUE;
}

// The view shares the main view's web process: one the program ended was
// ended for the main page (it hung), and this page comes back at once.
void CustomerWindow::on_web_process_terminated(WebKitWebProcessTerminationReason reason) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return crash_guard_->reload();
  crash_guard_->on_process_ended();
}

// Only the main window closes the program; the customer's window goes with it
// or with its monitor.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static): a signal handler is a member
gboolean CustomerWindow::on_delete(GdkEvent* /*event*/) { return TRUE; }

gboolean CustomerWindow::on_window_state(GdkEventWindowState* event) {
  const bool left_full_screen = (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) &&
                                !(event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN);
  if (left_full_screen && monitor_) place_on(monitor_);
  return FALSE;
}

}  // namespace kavru::gtk
