#include <gtk/gtk.h>

#include "shell/gtk/bridge.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/performance_tuning.h"
#include "shell/shell.h"
#include "src/fatal.h"

namespace kavru {

namespace {

void on_activate(GtkApplication*, gpointer data) {
  auto& shell = *static_cast<gtk::ShellState*>(data);
  for (const auto& entry : shell.start.context->config->windows) {
    if (!entry.create) continue;
    auto created = gtk::MainWindow::create(shell, entry);
    if (auto* error = std::get_if<std::string>(&created)) fatal("Failed to setup app: " + *error);
    shell.main_window = std::move(std::get<std::unique_ptr<gtk::MainWindow>>(created));
  }
}

}  // namespace

std::string run_shell(ShellStart start) {
  gtk::apply_process_tuning(gtk::detect_renderer());
  gtk::ShellState shell;
  shell.start = std::move(start);
  const auto& identity = shell.start.context->config->identity;
  shell.application = gtk_application_new(identity.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
  g_signal_connect(shell.application, "activate", G_CALLBACK(on_activate), &shell);
  // bridge: command groups path..menu, then (after the menu) the channel group.
  if (auto error = gtk::register_command_groups(shell)) return *error;
  if (auto error = gtk::register_channel_group(shell)) return *error;
  int status = g_application_run(G_APPLICATION(shell.application), 0, nullptr);
  shell.main_window.reset();
  g_object_unref(shell.application);
  std::exit(status);
}

}  // namespace kavru
