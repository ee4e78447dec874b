#include "shell/gtk/main_window.h"

#include <utility>

#include "config/diagnostics_setting.h"
#include "local_content/start_address.h"
#include "shell/gtk/customer_display/customer_display.h"
#include "shell/gtk/features/activation_clicks.h"
#include "shell/gtk/features/context_menu_filter.h"
#include "shell/gtk/features/crash_guard.h"
#include "shell/gtk/features/diagnostics_visit.h"
#include "shell/gtk/features/drop_handler.h"
#include "shell/gtk/features/file_chooser.h"
#include "shell/gtk/features/gesture_zoom_block.h"
#include "shell/gtk/features/hang_guard.h"
#include "shell/gtk/features/key_routing.h"
#include "shell/gtk/features/kiosk_dialogs.h"
#include "shell/gtk/features/kiosk_lock.h"
#include "shell/gtk/features/media_permissions.h"
#include "shell/gtk/features/navigation_gate.h"
#include "shell/gtk/features/navigation_rules.h"
#include "shell/gtk/features/offline_fallback.h"
#include "shell/gtk/features/scale_watch.h"
#include "shell/gtk/features/script_dialogs.h"
#include "shell/gtk/features/side_buttons.h"
#include "shell/gtk/features/theme_follower.h"
#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/menu.h"
#include "shell/gtk/performance_tuning.h"
#include "shell/gtk/transport/install_bridge.h"
#include "shell/gtk/transport/local_scheme.h"
#include "shell/gtk/view_document.h"
#include "shell/gtk/view_test_hooks.h"
#include "shell/gtk/website_data.h"
#include "shell/gtk/window_icons.h"
#include "shell/label_reservation.h"
#include "url/origin.h"

namespace kavru::gtk {

Result<std::unique_ptr<MainWindow>> MainWindow::create(ShellState& shell,
                                                       const WindowConfig& config) {
  std::unique_ptr<MainWindow> window(new MainWindow(shell, config));
  // On failure the half-built window is destroyed on return; tear_down() copes with whatever parts
  // are still missing.
  if (auto built = window->build(); !built) return built.error();
  return window;
}

MainWindow::MainWindow(ShellState& shell, const WindowConfig& config)
    : shell_(shell), config_(config), events_(*shell.bridge, config.label) {}

MainWindow::~MainWindow() { tear_down(); }

Result<void> MainWindow::build() {
  auto reserved = LabelReservation::reserve(shell_.registry, config_.label);
  if (!reserved) return reserved.error();
  labels_.emplace(std::move(*reserved));

  window_ = GTK_WINDOW(gtk_application_window_new(shell_.application));
  if (!window_) return Error{"failed to create window"};
  gtk_window_set_title(window_, config_.title.value_or(kDefaultWindowTitle).c_str());
  set_window_icons(window_, *shell_.start.context);

  web_context_ = make_web_context(shell_.start.context->config->identity.identifier);
  GObjectPtr<WebKitUserContentManager> content_manager =
      GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  auto policies = make_website_policies();
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                           "user-content-manager", content_manager.get(),
                                           "website-policies", policies.get(), nullptr));
  if (!web_view_) return Error{"failed to create webview: no web view"};
  apply_web_view_settings(web_view_, config_);
  tune_web_view(web_view_, detect_renderer());

  document_ = std::make_unique<ViewDocument>(shell_, config_.label, web_view_);

  const std::string start = start_address(config_.url);
  install_local_scheme(web_context_.get(), shell_.start.context, url::allowed_origin(start));
  if (shell_.start.bridge == BridgeInstall::installed) {
    install_bridge(shell_, config_.label, content_manager.get());
    install_bridge_endpoint(shell_, web_context_.get());
  }
  connect_view_test_hooks(web_view_, shell_.start.platform_test_hooks.get());

  // A kiosk till has no menu, so none of its items or keys leaves the page.
  const bool kiosk = shell_.start.context->config->kiosk == KioskMode::on;
  GtkWidget* menu_bar = nullptr;
  if (!kiosk) {
    GtkAccelGroup* accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(window_, accelerators);
    menu_bar = build_menu_bar(shell_, *this, accelerators);
    g_object_unref(accelerators);
  }

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  if (menu_bar) gtk_box_pack_start(GTK_BOX(box), menu_bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(web_view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);

  attach_features(start);
  // After an update replaced the engine, a page that may need a web process
  // of its own restarts the till instead.
  if (shell_.updates) shell_.updates->watch_view(web_view_);

  // A till that restarted into an update comes back on the page it was on.
  const std::string resumed = std::exchange(shell_.resume_address, std::string());
  webkit_web_view_load_uri(web_view_, resumed.empty() ? start.c_str() : resumed.c_str());

  gtk_widget_show_all(box);
  int menu_bar_height = 0;
  if (menu_bar) gtk_widget_get_preferred_height(menu_bar, nullptr, &menu_bar_height);
  apply_window_options(menu_bar_height);
  if (config_.visible) {
    gtk_widget_show(GTK_WIDGET(window_));
    if (config_.focus) gtk_window_present(window_);
  }
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  return {};
}

WindowParts MainWindow::parts() {
  return WindowParts{window_, web_view_, shell_.application, shell_.start.test_observer, events_};
}

// Every feature, in the one order handlers of a shared signal run in. The
// window's own handlers come after the first four's: the offline fallback
// sees a commit (and may load its page at once) before the window reads the
// view's address. They come before the rest's, so that the kiosk lock's
// window state handler, which may stop the event, runs after the window's.
// The activation filter goes before the side buttons, so that it sees every
// press first.
void MainWindow::attach_features(const std::string& start) {
  const WindowParts parts = this->parts();
  const AppConfig& app = *shell_.start.context->config;
  const bool kiosk = app.kiosk == KioskMode::on;
  offline_fallback_ =
      OfflineFallback::attach(parts, url::allowed_origin(start), OfflineButton::shown);
  crash_guard_ = CrashGuard::attach(parts, start);
  hang_guard_ = HangGuard::attach(parts, *crash_guard_);
  theme_follower_ = ThemeFollower::attach(parts, config_.theme);
  connect_signals();
  navigation_rules_ = NavigationRules::attach(parts, document_->navigation_gate(),
                                              NavigationScope::anywhere, app.pos_url);
  script_dialogs_ = ScriptDialogs::attach(parts);
  media_permissions_ = MediaPermissions::attach(parts, app.pos_url);
  if (kiosk) {
    kiosk_dialogs_ = KioskDialogs::attach(parts);
  } else {
    file_chooser_ = FileChooser::attach(parts);
  }
  key_routing_ = KeyRouting::attach(parts, *hang_guard_);
  activation_clicks_ = ActivationClicks::attach(parts);
  side_buttons_ = SideButtons::attach(parts);
  context_menu_filter_ = ContextMenuFilter::attach(parts);
  gesture_zoom_block_ = GestureZoomBlock::attach(parts);
  if (config_.drag_drop_enabled) drop_handler_ = DropHandler::attach(parts);
  scale_watch_ = ScaleWatch::attach(parts);
  // A shop's build has the staff diagnostics page, opened by the menu item
  // or, in a kiosk, by its held chord.
  if (diagnostics_of(app) == Diagnostics::present) {
    diagnostics_visit_ = DiagnosticsVisit::attach(parts, app.pos_url, app.diagnostics_stay);
  }
  std::function<void()> open_diagnostics;
  if (diagnostics_visit_) open_diagnostics = [this] { open_diagnostics_page(); };
  if (kiosk) {
    kiosk_lock_ = KioskLock::attach(parts, app.identity.product_name, std::move(open_diagnostics));
  }
  if (!app.customer_display.path.empty()) {
    customer_display_ = CustomerDisplay::attach(shell_, parts, app);
  }
}

void MainWindow::open_diagnostics_page() {
  if (diagnostics_visit_) diagnostics_visit_->open();
}

void MainWindow::detach_features() {
  customer_display_.reset();
  kiosk_lock_.reset();
  diagnostics_visit_.reset();
  scale_watch_.reset();
  drop_handler_.reset();
  gesture_zoom_block_.reset();
  context_menu_filter_.reset();
  side_buttons_.reset();
  activation_clicks_.reset();
  key_routing_.reset();
  kiosk_dialogs_.reset();
  file_chooser_.reset();
  media_permissions_.reset();
  script_dialogs_.reset();
  navigation_rules_.reset();
  theme_follower_.reset();
  hang_guard_.reset();
  crash_guard_.reset();
  offline_fallback_.reset();
}

// From the destructor, or when GTK destroys the window (its close button,
// Close Window, Quit): whichever comes first does it all, and the other
// finds nothing left to do.
void MainWindow::tear_down() {
  detach_features();
  if (!window_) return;
  disconnect_all();
  GtkWidget* window = GTK_WIDGET(std::exchange(window_, nullptr));
  document_.reset();
  web_view_ = nullptr;
  labels_.reset();
  raise_event("destroyed", nullptr);
  // Does nothing when GTK is destroying the window already.
  gtk_widget_destroy(window);
}

void MainWindow::flush_website_data() {
  // The context is empty if build() failed before making it. The `gtk::` prefix is needed because
  // the member function hides the free function of the same name.
  if (web_context_) gtk::flush_website_data(web_context_.get());
}

void MainWindow::raise_event(std::string_view word, const nlohmann::json& payload) {
  events_.raise(word, payload);
}

void MainWindow::request_close() {
  // Leads to the window's delete-event, so on_delete() raises close-requested before the window is
  // destroyed.
  if (window_) gtk_window_close(window_);
}

void MainWindow::toggle_full_screen() {
  if (!window_) return;
  // The flag is not changed here: on_window_state() sets it when the window's new state is
  // reported, so it also follows changes made from outside the program.
  if (full_screen_) {
    gtk_window_unfullscreen(window_);
  } else {
    gtk_window_fullscreen(window_);
  }
}

void MainWindow::toggle_maximized() {
  // Where maximising is not allowed, a maximised window is not restored from here either.
  if (!window_ || !may_maximize()) return;
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

void MainWindow::on_destroy() { tear_down(); }

}  // namespace kavru::gtk
