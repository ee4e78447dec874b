#pragma once
// A page printed through the print dialog: the page's `window.print()` and
// the bridge's print command. The dialog runs a loop of its own, so it is
// opened from an idle callback, never inside the call that asked.
#include <gtk/gtk.h>

#include <functional>

#include "bridge/window_host.h"
#include "shell/gtk/glib/gobject_ptr.h"
#include "shell/gtk/printing/print_setup.h"

namespace kavru::gtk {

class PrintDialog {
 public:
  // Opens the dialog over the window of the view `view` finds then, and
  // calls `done` once it is closed (or with webview_gone, or failed).
  void print(PrintedView view, std::function<void(PrintEnd)> done);

 private:
  struct Job;
  void run(Job& job);

  // The application's page setup and settings, made at the first print and
  // kept for the next dialog.
  GObjectPtr<GtkPageSetup> page_setup_;
  GObjectPtr<GtkPrintSettings> print_settings_;
};

}  // namespace kavru::gtk
