#include "shell/gtk/main_window.h"

#include "shell/gtk/bridge.h"
#include "shell/gtk/local_scheme.h"
#include "shell/gtk/menu.h"
#include "shell/gtk/performance_tuning.h"

namespace kavru::gtk {

std::variant<std::unique_ptr<MainWindow>, std::string> MainWindow::create(
    ShellState& shell, const WindowConfig& config) {
  std::unique_ptr<MainWindow> window(new MainWindow(shell, config));
  auto built = window->build();
  if (auto* error = std::get_if<std::string>(&built)) return *error;
  return window;
}

MainWindow::MainWindow(ShellState& shell, const WindowConfig& config)
    : shell_(shell), config_(config) {}

MainWindow::~MainWindow() {
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

std::variant<bool, std::string> MainWindow::build() {
  window_ = GTK_WINDOW(gtk_application_window_new(shell_.application));
  if (!window_) return std::string("failed to create window");
  gtk_window_set_title(window_, config_.title.value_or(kDefaultWindowTitle).c_str());

  web_context_ = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
  GObjectPtr<WebKitUserContentManager> content_manager =
      GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                           "user-content-manager", content_manager.get(), nullptr));
  if (!web_view_) return std::string("failed to create webview: no web view");
  tune_web_view(web_view_, detect_renderer());
  gtk_widget_set_size_request(GTK_WIDGET(web_view_), static_cast<int>(config_.width),
                              static_cast<int>(config_.height));

  install_local_scheme(web_context_.get(), shell_.start.context, "null");
  install_bridge(*this, web_context_.get(), content_manager.get());

  GtkAccelGroup* accelerators = gtk_accel_group_new();
  gtk_window_add_accel_group(window_, accelerators);
  GtkWidget* menu_bar = build_menu_bar(*shell_.start.context, window_, accelerators);
  g_object_unref(accelerators);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), menu_bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(web_view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);

  g_signal_connect(web_view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     static_cast<MainWindow*>(self)->on_load_changed(event);
                   }),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<MainWindow*>(self)->on_destroy();
                   }),
                   this);

  webkit_web_view_load_uri(web_view_, config_.url.value.c_str());
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_widget_show_all(GTK_WIDGET(window_));
  return true;
}

void MainWindow::evaluate_script(std::string script) {
  if (!committed_) {
    pending_scripts_.push_back(std::move(script));
    return;
  }
  webkit_web_view_evaluate_javascript(web_view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void MainWindow::on_load_changed(WebKitLoadEvent event) {
  if (event != WEBKIT_LOAD_COMMITTED || committed_) return;
  committed_ = true;
  for (auto& script : std::exchange(pending_scripts_, {})) evaluate_script(std::move(script));
}

void MainWindow::on_destroy() {
  g_signal_handlers_disconnect_by_data(window_, this);
  window_ = nullptr;
  web_view_ = nullptr;
}

}  // namespace kavru::gtk
