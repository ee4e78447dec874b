#include "shell/gtk/update_restarter.h"

#include <gtk/gtk.h>

#include <utility>

#include "common/callback_boundary.h"
#include "common/journal.h"
#include "url/origin.h"

namespace kavru::gtk {

namespace {

using std::chrono::seconds;

// Once an update is in, how often the till asks whether it may restart.
constexpr seconds kTick{1};

int minute_of_day_now() {
  GDateTime* now = g_date_time_new_now_local();
  const int minute = g_date_time_get_hour(now) * 60 + g_date_time_get_minute(now);
  g_date_time_unref(now);
  return minute;
}

// A key, a button, a touch, a wheel or the pointer moving: someone is at the
// till.
bool is_input(GdkEventType type) {
  switch (type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::unique_ptr<UpdateRestarter> UpdateRestarter::start(Settings settings, UpdateWatch watch) {
  return std::unique_ptr<UpdateRestarter>(
      new UpdateRestarter(std::move(settings), std::move(watch)));
}

UpdateRestarter::UpdateRestarter(Settings settings, UpdateWatch watch)
    : settings_(std::move(settings)),
      watch_(std::move(watch)),
      last_input_(UpdateWatch::Clock::now()) {
  for (const RunningFile& running : watch_.files()) {
    GFile* file = g_file_new_for_path(running.path.c_str());
    auto monitor = GObjectPtr<GFileMonitor>::adopt(
        g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr));
    g_object_unref(file);
    // A file that cannot be watched is still looked at when any other one
    // changes: an update replaces the program and the engine together.
    if (!monitor) continue;
    connect_signal<"changed", &UpdateRestarter::on_file_changed>(monitor.get(), this);
    monitor_signals_.push_back(std::make_unique<SignalScope>(monitor.get(), this));
    monitors_.push_back(std::move(monitor));
  }
  event_signal_ = g_signal_lookup("event", GTK_TYPE_WIDGET);
  input_hook_ =
      g_signal_add_emission_hook(event_signal_, 0, &UpdateRestarter::on_input, this, nullptr);
  // Files already replaced between the start and the watch count as well.
  on_file_changed(nullptr, nullptr, G_FILE_MONITOR_EVENT_CHANGED);
}

UpdateRestarter::~UpdateRestarter() {
  if (input_hook_) g_signal_remove_emission_hook(event_signal_, input_hook_);
  if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

void UpdateRestarter::watch_view(WebKitWebView* view) {
  view_ = view;
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  if (const char* address = webkit_web_view_get_uri(view_)) committed_ = address;
  connect_signal<"load-changed", &UpdateRestarter::on_load_changed>(view_, this);
  connect_signal<"notify", &UpdateRestarter::on_address_changed>(view_, this, "uri");
  view_signals_ = std::make_unique<SignalScope>(view_, this);
}

gboolean UpdateRestarter::on_input(GSignalInvocationHint* /*hint*/, guint count,
                                   const GValue* values, gpointer self) {
  at_boundary("input", [&] {
    if (count < 2) return;
    const auto* event = static_cast<const GdkEvent*>(g_value_get_boxed(&values[1]));
    if (event && is_input(event->type)) {
      static_cast<UpdateRestarter*>(self)->last_input_ = UpdateWatch::Clock::now();
    }
  });
  return TRUE;  // stay connected
}

void UpdateRestarter::on_file_changed(GFile* /*file*/, GFile* /*other*/,
                                      GFileMonitorEvent /*event*/) {
  if (restarting_) return;
  const bool before = watch_.replaced();
  auto newly = watch_.look(UpdateWatch::Clock::now());
  if (newly.empty()) return;
  journal::write(journal::update_noticed(settings_.version, newly));
  if (!before) tick_.arm<"update check", &UpdateRestarter::on_tick>(kTick, this);
}

void UpdateRestarter::on_tick() {
  auto state = watch_.state(UpdateWatch::Clock::now(), last_input_,
                            settings_.sale_open ? settings_.sale_open() : std::nullopt,
                            minute_of_day_now(), settings_.quiet_window);
  state.pauses = settings_.pauses;
  const UpdateRestart decision = update_restart(state);
  if (settings_.observer) {
    settings_.observer("update-check",
                       {{"restart", decision == UpdateRestart::now},
                        {"sale_open", state.sale_open ? nlohmann::json(*state.sale_open)
                                                      : nlohmann::json(nullptr)},
                        {"since_input", state.since_input.count()},
                        {"since_replaced", state.since_replaced.count()},
                        {"at_ms", g_get_monotonic_time() / 1000}});
  }
  if (decision == UpdateRestart::now) {
    restart_now(state.sale_open ? "no sale is open and the till is quiet"
                                : "the quiet window, and the till is quiet",
                resume_address());
    return;
  }
  tick_.arm<"update check", &UpdateRestarter::on_tick>(kTick, this);
}

bool UpdateRestarter::restart_for_ended_web_process() {
  if (!watch_.engine_replaced()) return false;
  return restart_now("the page's web process ended after the engine was replaced",
                     resume_address());
}

void UpdateRestarter::on_load_changed(WebKitLoadEvent event) {
  const char* address = webkit_web_view_get_uri(view_);
  if (event == WEBKIT_LOAD_COMMITTED && address) committed_ = address;
}

// The view's address changes as soon as a load of the top document starts
// (and on the page's own history changes, which keep the origin).
void UpdateRestarter::on_address_changed(GParamSpec* /*property*/) {
  const char* address = webkit_web_view_get_uri(view_);
  if (!address || !watch_.engine_replaced() || committed_.empty() ||
      url::same_origin(address, committed_)) {
    return;
  }
  // The top document is going to another origin, which the engine may give
  // a web process of its own: the till restarts onto it instead.
  webkit_web_view_stop_loading(view_);
  restart_now("a page of another origin was opened after the engine was replaced",
              url::is_pos_origin(address, settings_.pos_address) ? address : "");
}

std::string UpdateRestarter::resume_address() const {
  const char* current = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  if (!current || !url::is_pos_origin(current, settings_.pos_address)) return {};
  return current;
}

bool UpdateRestarter::restart_now(const std::string& reason, std::string resume_address) {
  if (restarting_) return false;
  if (auto checked = check_restartable(watch_.program_path()); !checked) {
    // Never a restart that cannot start: the till keeps its version and
    // stops trying, rather than trying again every second.
    journal::write(journal::update_restart_failed(checked.error().message));
    restarting_ = true;
    tick_.disarm();
    return false;
  }
  restarting_ = true;
  tick_.disarm();
  journal::write(journal::update_restart(settings_.version, reason));
  settings_.restart({watch_.program_path(), settings_.version, std::move(resume_address)});
  return true;
}

}  // namespace kavru::gtk
