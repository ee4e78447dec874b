#pragma once
// A kiosk till shows no dialog of the toolkit's own that a page can open: a
// file input's chooser would browse the till's disk, a colour input's
// chooser is a second window over the locked one, and an authentication
// dialog would ask staff for a password on any origin's behalf. Each is
// answered at once, as if dismissed (see HACKING.md for every dialog).
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class MainWindow;

class KioskDialogs {
 public:
  // Answers the dialogs of `window`'s web view; `window` must outlive the
  // result.
  static std::unique_ptr<KioskDialogs> attach(MainWindow& window);

 private:
  explicit KioskDialogs(MainWindow& window);
  gboolean on_run_file_chooser(WebKitFileChooserRequest* request);
  gboolean on_run_color_chooser(WebKitColorChooserRequest* request);
  gboolean on_authenticate(WebKitAuthenticationRequest* request);
  void report(const char* dialog);

  MainWindow& window_;
  SignalScope view_signals_;
};

}  // namespace kavru::gtk
