/*
 * Keeps at most one customer window in step with the monitors and the main window's position.
 * Signals from the display, the screen and the main window do no placing themselves: they arm one
 * settle timer, and place() then reads the whole monitor layout afresh and creates, moves or drops
 * the window. The last monitor seen under the main window is remembered, so that ordinary moves
 * and resizes cause no work.
 */
#include "shell/gtk/customer_display/customer_display.h"

#include <chrono>
#include <utility>
#include <vector>

#include "common/callback_boundary.h"
#include "config/app_config.h"
#include "policy/customer_monitor.h"
#include "policy/customer_page.h"
#include "shell/gtk/customer_display/customer_window.h"
#include "shell/gtk/shell_state.h"

namespace kavru::gtk {

namespace {

// Long enough for the steps of one change (an output switched off, then the
// screen resized) to arrive together, well within the second a newly
// plugged monitor is to be used in.
constexpr std::chrono::milliseconds kSettleTime{100};

}  // namespace

std::unique_ptr<CustomerDisplay> CustomerDisplay::attach(ShellState& shell, const WindowParts& main,
                                                         const AppConfig& app) {
  auto address = customer::page_address(app.pos_url, app.customer_display.path);
  if (!address) {
    g_warning("no customer display: %s", address.error().message.c_str());
    return nullptr;
  }
  return std::unique_ptr<CustomerDisplay>(new CustomerDisplay(shell, main, std::move(*address)));
}

CustomerDisplay::CustomerDisplay(ShellState& shell, const WindowParts& main, std::string address)
    : shell_(shell),
      main_window_(main.window),
      main_view_(main.web_view),
      address_(std::move(address)),
      main_signals_(main.window, this) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(main_window_));
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(main_window_));
  display_signals_.emplace(display, this);
  screen_signals_.emplace(screen, this);
  connect_signal<"monitor-added", &CustomerDisplay::on_monitor_added>(display, this);
  connect_signal<"monitor-removed", &CustomerDisplay::on_monitor_removed>(display, this);
  connect_signal<"monitors-changed", &CustomerDisplay::on_monitors_changed>(screen, this);
  connect_signal<"size-changed", &CustomerDisplay::on_monitors_changed>(screen, this);
  connect_signal<"configure-event", &CustomerDisplay::on_main_configure>(main_window_, this);
  // The first look goes through the timer too, so attach() returns before any customer window
  // exists, and a window that cannot be made does not undo the attachment.
  look_again();
}

// The pending check calls place() on this object, so it is cancelled before any member goes.
CustomerDisplay::~CustomerDisplay() { settle_.disarm(); }

void CustomerDisplay::on_monitor_added(GdkMonitor* /*monitor*/) { look_again(); }

// A removed monitor may be the one the window is on: the window must not be
// left pointing at it until the next look.
void CustomerDisplay::on_monitor_removed(GdkMonitor* monitor) {
  if (window_ && window_->monitor() == monitor) window_.reset();
  // Cleared so that a stale pointer is never compared; the next configure event then finds a
  // difference and asks for a look.
  if (last_main_monitor_ == monitor) last_main_monitor_ = nullptr;
  look_again();
}

void CustomerDisplay::on_monitors_changed() { look_again(); }

// The main window moved or was resized: only a move to another monitor
// matters.
gboolean CustomerDisplay::on_main_configure(GdkEventConfigure* /*event*/) {
  if (main_monitor() != last_main_monitor_) look_again();
  return FALSE;
}

void CustomerDisplay::look_again() {
  settle_.arm<"the customer display's monitor check", &CustomerDisplay::place>(kSettleTime, this);
}

GdkMonitor* CustomerDisplay::main_monitor() const {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(main_window_));
  // There is no GdkWindow until the main window is realized; until then the primary monitor stands
  // in, which may be null.
  if (GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(main_window_))) {
    return gdk_display_get_monitor_at_window(display, window);
  }
  return gdk_display_get_primary_monitor(display);
}

void CustomerDisplay::place() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(main_window_));
  GdkMonitor* cashier = main_monitor();
  // Stored before the early returns below; otherwise, with no second monitor, every configure
  // event would arm the timer again.
  last_main_monitor_ = cashier;
  std::vector<customer::MonitorArea> areas;
  std::optional<std::size_t> main_index;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    // One entry per monitor, in GDK's order, so the chosen index is also GDK's monitor number.
    // With the main window on 0 and one other monitor, 1 is chosen; once that is unplugged nothing
    // is, and the window goes.
    areas.push_back({area.x, area.y, area.width, area.height});
    if (monitor == cashier) main_index = static_cast<std::size_t>(i);
  }
  const auto chosen = customer::choose_monitor(areas, main_index);
  if (!chosen) {
    window_.reset();
    return;
  }
  GdkMonitor* monitor = gdk_display_get_monitor(display, static_cast<int>(*chosen));
  if (window_) {
    // A monitor that kept its place but changed its size is no longer covered, so the window is
    // fitted again; its page is not reloaded.
    if (!window_->covers(monitor)) window_->place_on(monitor);
    return;
  }
  auto created = CustomerWindow::create(shell_, main_view_, address_, monitor);
  if (!created) {
    // window_ stays empty, so the next monitor change tries again.
    g_warning("the customer display could not be shown: %s", created.error().message.c_str());
    return;
  }
  window_ = std::move(created).value();
}

}  // namespace kavru::gtk
