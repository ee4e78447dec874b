#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "shell/callback_boundary.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/performance_tuning.h"
#include "shell/gtk/single_instance.h"
#include "shell/shell.h"
#include "src/app_menu.h"
#include "src/fatal.h"

namespace kavru {

namespace {

// Windows are made when the loop reports that it is ready: every entry of the
// configuration marked for creation, in order.
void create_windows(gtk::ShellState& shell) {
  if (gtk::present_running_window(shell.application)) return;  // a second start
  for (const auto& entry : shell.start.context->config->windows) {
    if (!entry.create) continue;
    auto created = gtk::MainWindow::create(shell, entry);
    if (auto* error = std::get_if<std::string>(&created)) fatal("Failed to setup app: " + *error);
    shell.main_window = std::move(std::get<std::unique_ptr<gtk::MainWindow>>(created));
  }
}

void on_activate(GtkApplication*, gpointer data) {
  at_boundary(
      "activate", [&] { create_windows(*static_cast<gtk::ShellState*>(data)); },
      [] { fatal("Failed to setup app: unexpected exception"); });
}

// A termination signal ends the program as Quit does, so the loop winds down
// and the web view's data is handed to disk before the process ends.
gboolean on_termination_signal(gpointer application) {
  at_boundary("a termination signal", [&] { g_application_quit(G_APPLICATION(application)); });
  return G_SOURCE_CONTINUE;
}

bool on_main_thread() { return getpid() == gettid(); }

}  // namespace

std::string run_shell(ShellStart start) {
  if (!on_main_thread()) fatal("the event loop must be created on the main thread");
  gtk::apply_process_tuning(gtk::detect_renderer());

  gtk::ShellState shell;
  shell.start = std::move(start);
  const AppContext& context = *shell.start.context;

  shell.application = gtk_application_new(context.config->identity.identifier.c_str(),
                                           G_APPLICATION_DEFAULT_FLAGS);
  if (!shell.application) return "unable to create the event loop";
  if (gtk::claim_single_instance(G_APPLICATION(shell.application),
                                 context.config->identity.identifier) ==
      gtk::InstanceRole::secondary)
    std::exit(0);
  g_set_application_name(context.package.name.c_str());
  g_signal_connect(shell.application, "activate", G_CALLBACK(on_activate), &shell);

  auto bridge = ShellBridge::create(shell.start, shell.host);
  if (auto* error = std::get_if<std::string>(&bridge)) return *error;
  shell.bridge = std::move(std::get<std::unique_ptr<ShellBridge>>(bridge));
  // The program supplies no menu of its own, so the standard one is used; it
  // is installed into each window's menu bar when the window is made.
  shell.menu = default_menu(context.package);

  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(signal_number, on_termination_signal, shell.application);
  }

  int status = g_application_run(G_APPLICATION(shell.application), 0, nullptr);

  // The loop has ended (last window gone, or Quit): release every window and
  // the application before the process ends.
  if (shell.main_window) shell.main_window->flush_website_data();
  shell.main_window.reset();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  g_object_unref(shell.application);
  std::exit(status);
}

}  // namespace kavru
