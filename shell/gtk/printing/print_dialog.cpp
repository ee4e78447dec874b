/*
 * Defers each print request to an idle callback on the main loop, then runs WebKit's modal print
 * dialog there and reports how it ended. The page setup and settings live in the object and are
 * passed to each operation, while everything else belongs to the single job.
 */
#include "shell/gtk/printing/print_dialog.h"

#include <memory>
#include <utility>

#include "common/callback_boundary.h"

namespace kavru::gtk {

struct PrintDialog::Job {
  PrintDialog* dialog;
  PrintedView view;
  std::function<void(PrintEnd)> done;
};

void PrintDialog::print(PrintedView view, std::function<void(PrintEnd)> done) {
  // The idle source owns the job and frees it when it is removed.
  auto job = std::make_unique<Job>(Job{this, std::move(view), std::move(done)});
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<Job*>(data);
        // The second callback gives the caller its answer when the run fails.
        at_boundary(
            "the print dialog", [&] { pending->dialog->run(*pending); },
            [&] { pending->done(PrintEnd::failed); });
        return G_SOURCE_REMOVE;
      },
      job.release(), [](gpointer data) { std::unique_ptr<Job>(static_cast<Job*>(data)); });
}

void PrintDialog::run(Job& job) {
  // Looked up only now, because the view may have gone between the request and this callback.
  WebKitWebView* view = job.view();
  if (!view) return job.done(PrintEnd::webview_gone);
  // Both objects are made together, so testing one is enough.
  if (!page_setup_) {
    page_setup_ = GObjectPtr<GtkPageSetup>::adopt(gtk_page_setup_new());
    print_settings_ = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_settings_new());
  }
  auto operation = GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(view));
  set_up_print(operation.get(), page_setup_.get(), print_settings_.get());
  GtkWidget* parent = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // The dialog's response is not looked at: a cancelled print also ends as closed.
  webkit_print_operation_run_dialog(operation.get(),
                                    GTK_IS_WINDOW(parent) ? GTK_WINDOW(parent) : nullptr);
  job.done(PrintEnd::closed);
}

}  // namespace kavru::gtk
