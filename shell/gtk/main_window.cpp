#include "shell/gtk/main_window.h"

#include <utility>

#include "local_content/allowed_origin.h"
#include "shell/callback_boundary.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/local_scheme.h"
#include "shell/gtk/menu.h"
#include "shell/gtk/performance_tuning.h"
#include "shell/gtk/window_behaviours.h"

namespace kavru::gtk {

namespace {

// Every size of the icon, so that docks and task switchers need not scale the
// smallest one up. The bytes are compiled in and live for the whole run, so
// the images share them instead of copying.
std::vector<GObjectPtr<GdkPixbuf>> window_icons(const AppContext& context) {
  std::vector<GObjectPtr<GdkPixbuf>> icons;
  for (const WindowIconImage& image : context.window_icons) {
    icons.push_back(GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, image.size,
                                 image.size, image.size * 4, nullptr, nullptr)));
  }
  return icons;
}

void set_window_icons(GtkWindow* window, const AppContext& context) {
  auto icons = window_icons(context);
  GList* list = nullptr;
  for (const auto& icon : icons) list = g_list_append(list, icon.get());
  // The window takes its own references to every image in the list.
  gtk_window_set_icon_list(window, list);
  g_list_free(list);
}

}  // namespace

std::variant<std::unique_ptr<MainWindow>, std::string> MainWindow::create(
    ShellState& shell, const WindowConfig& config) {
  std::unique_ptr<MainWindow> window(new MainWindow(shell, config));
  auto built = window->build();
  if (auto* error = std::get_if<std::string>(&built)) return *error;
  return window;
}

MainWindow::MainWindow(ShellState& shell, const WindowConfig& config)
    : shell_(shell), config_(config), events_(*shell.bridge, config.label) {}

MainWindow::~MainWindow() {
  drop_handler_.reset();
  hang_guard_.reset();
  gesture_zoom_block_.reset();
  if (window_) {
    disconnect_all();
    GtkWidget* window = GTK_WIDGET(std::exchange(window_, nullptr));
    web_view_ = nullptr;
    gtk_widget_destroy(window);
    raise_event("destroyed", nullptr);
  }
  if (labels_reserved_) {
    shell_.registry.release(WindowRegistry::Kind::webview, config_.label);
    shell_.registry.release(WindowRegistry::Kind::window, config_.label);
  }
}

std::variant<bool, std::string> MainWindow::reserve_labels() {
  if (auto refused = shell_.registry.reserve(WindowRegistry::Kind::window, config_.label)) {
    return *refused;
  }
  if (auto refused = shell_.registry.reserve(WindowRegistry::Kind::webview, config_.label)) {
    shell_.registry.release(WindowRegistry::Kind::window, config_.label);
    return "failed to create webview: " + *refused;
  }
  labels_reserved_ = true;
  return true;
}

std::variant<bool, std::string> MainWindow::build() {
  auto reserved = reserve_labels();
  if (std::holds_alternative<std::string>(reserved)) return reserved;

  window_ = GTK_WINDOW(gtk_application_window_new(shell_.application));
  if (!window_) return std::string("failed to create window");
  gtk_window_set_title(window_, config_.title.value_or(kDefaultWindowTitle).c_str());
  set_window_icons(window_, *shell_.start.context);

  web_context_ = make_web_context(shell_.start.context->config->identity.identifier);
  GObjectPtr<WebKitUserContentManager> content_manager =
      GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  auto policies = make_website_policies();
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                           "user-content-manager", content_manager.get(),
                                           "website-policies", policies.get(), nullptr));
  if (!web_view_) return std::string("failed to create webview: no web view");
  apply_web_view_settings(web_view_, config_);
  tune_web_view(web_view_, detect_renderer());

  install_local_scheme(web_context_.get(), shell_.start.context, allowed_origin(config_.url.value));
  install_bridge(*this, web_context_.get(), content_manager.get());
  offline_fallback_ = OfflineFallback::attach(web_view_, allowed_origin(config_.url.value));
  hang_guard_ = HangGuard::attach(*this);

  GtkAccelGroup* accelerators = gtk_accel_group_new();
  gtk_window_add_accel_group(window_, accelerators);
  GtkWidget* menu_bar = build_menu_bar(shell_, *this, accelerators);
  g_object_unref(accelerators);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), menu_bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(web_view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);

  connect_signals();
  install_page_policies(*this);
  install_key_routing(*this);
  install_side_buttons(*this);
  install_context_menu_filter(*this);
  gesture_zoom_block_ = GestureZoomBlock::install(GTK_WIDGET(web_view_));
  if (config_.drag_drop_enabled) drop_handler_ = std::make_unique<DropHandler>(*this);

  webkit_web_view_load_uri(web_view_, config_.url.value.c_str());

  gtk_widget_show_all(box);
  int menu_bar_height = 0;
  gtk_widget_get_preferred_height(menu_bar, nullptr, &menu_bar_height);
  apply_window_options(menu_bar_height);
  if (config_.visible) {
    gtk_widget_show(GTK_WIDGET(window_));
    if (config_.focus) gtk_window_present(window_);
  }
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  return true;
}

// Sizes are of the content area, the web view: the menu bar sits above it, so
// the window is that much taller.
void MainWindow::apply_window_options(int menu_bar_height) {
  auto whole = [](double points) { return static_cast<int>(points + 0.5); };
  gtk_widget_set_size_request(GTK_WIDGET(web_view_), whole(config_.min_width.value_or(1)),
                              whole(config_.min_height.value_or(1)));
  if (config_.max_width || config_.max_height) {
    GdkGeometry geometry{};
    geometry.max_width = config_.max_width ? whole(*config_.max_width) : G_MAXINT / 2;
    geometry.max_height =
        config_.max_height ? whole(*config_.max_height) + menu_bar_height : G_MAXINT / 2;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MAX_SIZE);
  }
  gtk_window_set_default_size(window_, whole(config_.width),
                              whole(config_.height) + menu_bar_height);
  gtk_window_set_resizable(window_, config_.resizable);
  gtk_window_set_decorated(window_, config_.decorations);
  gtk_window_set_deletable(window_, config_.closable);
  gtk_window_set_keep_above(window_, config_.always_on_top);
  gtk_window_set_keep_below(window_, config_.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window_, config_.skip_taskbar);
  gtk_window_set_accept_focus(window_, config_.focusable);
  gtk_window_set_focus_on_map(window_, config_.focus);
  if (config_.x && config_.y) {
    gtk_window_move(window_, whole(*config_.x), whole(*config_.y));
  } else {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  }
  if (config_.visible_on_all_workspaces) gtk_window_stick(window_);
  if (config_.maximized) gtk_window_maximize(window_);
  if (config_.fullscreen) gtk_window_fullscreen(window_);
}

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
  // The page's window.close() asks like the close button does.
  g_signal_connect(web_view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     at_boundary("close", [&] { static_cast<MainWindow*>(self)->request_close(); });
                   }),
                   this);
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

void MainWindow::flush_website_data() {
  if (web_context_) gtk::flush_website_data(web_context_.get());
}

void MainWindow::raise_event(std::string_view word, const nlohmann::json& payload) {
  events_.raise(word, payload);
}

void MainWindow::evaluate_script(std::string script) {
  if (!committed_) {
    pending_scripts_.push_back(std::move(script));
    return;
  }
  if (!web_view_) return;
  webkit_web_view_evaluate_javascript(web_view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void MainWindow::on_load_changed(WebKitLoadEvent event) {
  if (event != WEBKIT_LOAD_COMMITTED || committed_) return;
  committed_ = true;
  for (auto& script : std::exchange(pending_scripts_, {})) evaluate_script(std::move(script));
}

void MainWindow::on_web_process_terminated(WebKitWebProcessTerminationReason reason) {
  // A process ended on purpose stays ended, unless it was a hung page's.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API &&
      !std::exchange(reload_after_termination_, false)) {
    return;
  }
  // Reloading from inside the termination signal races WebKit's own clean-up;
  // the next turn of the loop is safe.
  g_idle_add(
      +[](gpointer view) -> gboolean {
        // Plain C calls only: nothing here can throw.
        webkit_web_view_reload(WEBKIT_WEB_VIEW(view));
        g_object_unref(view);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(web_view_));
}

void MainWindow::end_web_process() {
  if (!web_view_) return;
  reload_after_termination_ = true;
  webkit_web_view_terminate_web_process(web_view_);
}

void MainWindow::request_close() {
  if (window_) gtk_window_close(window_);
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

void MainWindow::toggle_full_screen() {
  if (!window_) return;
  if (full_screen_) {
    gtk_window_unfullscreen(window_);
  } else {
    gtk_window_fullscreen(window_);
  }
}

void MainWindow::toggle_maximized() {
  if (!window_) return;
  if (maximized_) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

void MainWindow::on_destroy() {
  drop_handler_.reset();
  hang_guard_.reset();
  gesture_zoom_block_.reset();
  disconnect_all();
  window_ = nullptr;
  web_view_ = nullptr;
  if (labels_reserved_) {
    shell_.registry.release(WindowRegistry::Kind::webview, config_.label);
    shell_.registry.release(WindowRegistry::Kind::window, config_.label);
    labels_reserved_ = false;
  }
  raise_event("destroyed", nullptr);
}

}  // namespace kavru::gtk
