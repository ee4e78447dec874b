#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <vector>

#include "common/callback_boundary.h"
#include "common/fatal.h"
#include "config/diagnostics_setting.h"
#include "common/journal.h"
#include "shell/app_menu.h"
#include "shell/gtk/display_loss.h"
#include "shell/gtk/glib/gobject_ptr.h"
#include "shell/gtk/journal_writer.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/performance_tuning.h"
#include "shell/gtk/single_instance.h"
#include "shell/gtk/update_restarter.h"
#include "shell/program_restart.h"
#include "shop/shop_settings.h"
#include "shell/shell.h"

namespace kavru {

namespace {

// Windows are made when the loop reports that it is ready: every entry of the
// configuration marked for creation, in order.
void create_windows(gtk::ShellState& shell) {
  if (gtk::present_running_window(shell.application)) return;  // a second start
  for (const auto& entry : shell.start.context->config->windows) {
    if (!entry.create) continue;
    auto created = gtk::MainWindow::create(shell, entry);
    if (!created) fatal("Failed to setup app: " + created.error().message);
    shell.main_window = std::move(created).value();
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

// A fleet till restarts into an update once it is safe: the loop ends as at
// Quit, so that the website data reaches the disk, and the process is then
// replaced by the new version.
void start_update_watch(gtk::ShellState& shell) {
  const AppConfig& config = *shell.start.context->config;
  std::optional<QuietWindow> quiet_window;
  if (auto shop = shop::parse_shop_settings(config.shop_settings)) quiet_window = shop->quiet_window;
  UpdateWatch watch = UpdateWatch::of_this_process();
  for (const std::string& path : shell.start.engine_stand_ins) watch.add_engine_file(path);
  shell.updates = gtk::UpdateRestarter::start(
      {config.identity.version, config.pos_url, quiet_window,
       shell.start.update_pauses.value_or(UpdatePauses{}), shell.start.test_observer,
       [&shell]() -> std::optional<bool> {
         return shell.bridge ? shell.bridge->sale_open() : std::nullopt;
       },
       [&shell](ProgramRestart restart) {
         shell.restart = std::move(restart);
         g_application_quit(G_APPLICATION(shell.application));
       }},
      std::move(watch));
}

}  // namespace

Result<int> run_shell(ShellStart start) {
  if (!on_main_thread()) fatal("the event loop must be created on the main thread");
  gtk::apply_process_tuning(gtk::detect_renderer());

  gtk::ShellState shell;
  shell.start = std::move(start);
  const AppContext& context = *shell.start.context;

  // Declared after `shell`, so released before it whichever way this returns.
  auto application = gtk::GObjectPtr<GtkApplication>::adopt(gtk_application_new(
      context.config->identity.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  if (!application) return Error{"unable to create the event loop"};
  shell.application = application.get();
  // A second start has handed over to the running one: nothing failed.
  if (gtk::claim_single_instance(G_APPLICATION(shell.application),
                                 context.config->identity.identifier) ==
      gtk::InstanceRole::secondary)
    return 0;
  g_set_application_name(context.package.name.c_str());
  auto journal = gtk::JournalWriter::start(
      *context.config, context.start_refusal,
      context.handover ? std::optional(context.handover->from_version) : std::nullopt);
  if (context.start_refusal) return Error{*context.start_refusal};
  g_signal_connect(shell.application, "activate", G_CALLBACK(on_activate), &shell);
  // Registering the application started it up, which opened the display:
  // from now on its X server going away ends the run normally. Declared
  // after `journal`, which it points at.
  auto display_loss = gtk::DisplayLoss::watch(gdk_display_get_default(), journal.get());

  auto bridge =
      ShellBridge::create({shell.start.invoke_key, shell.start.transport_script, context.config,
                           context.capabilities, shell.start.test_observer,
                           journal ? journal->recent_errors() : nullptr},
                          shell.host, shell.printers, &shell.devices);
  if (!bridge) return bridge.error();
  shell.bridge = std::move(*bridge);
  // The program supplies no menu of its own, so the standard one is used; it
  // is installed into each window's menu bar when the window is made.
  shell.menu = default_menu(context.package, diagnostics_of(*context.config));
  if (context.config->fleet == FleetMode::on) start_update_watch(shell);
  if (context.handover) shell.resume_address = context.handover->resume_address;

  std::vector<guint> signal_sources;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    signal_sources.push_back(
        g_unix_signal_add(signal_number, on_termination_signal, shell.application));
  }

  int status = g_application_run(G_APPLICATION(shell.application), 0, nullptr);

  // The loop has ended (last window gone, or Quit): release every window and
  // the application before the process ends.
  if (shell.main_window) shell.main_window->flush_website_data();
  shell.main_window.reset();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  // The signal sources point at the application, which goes next.
  for (guint source : signal_sources) g_source_remove(source);
  shell.application = nullptr;
  application.reset();
  display_loss.reset();
  shell.updates.reset();
  if (journal) journal->ended(status);
  if (shell.restart) {
    // Only returns when the new version did not start; the run has ended all
    // the same, and the supervisor starts the till again.
    Error failed = exec_program_restart(*shell.restart);
    journal::write(journal::update_restart_failed(failed.message));
    return 1;
  }
  return status;
}

}  // namespace kavru
