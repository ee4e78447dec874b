#pragma once
// A kiosk till shows no dialog of the toolkit's own that a page can open: a
// file input's chooser would browse the till's disk, a colour input's
// chooser is a second window over the locked one, and an authentication
// dialog would ask staff for a password on any origin's behalf. Each is
// answered at once, as if dismissed (see HACKING.md for every dialog).
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class KioskDialogs {
 public:
  // Answers the dialogs of the web view of `parts`; the window must outlive the
  // result.
  static std::unique_ptr<KioskDialogs> attach(const WindowParts& parts);

 private:
  explicit KioskDialogs(const WindowParts& parts);
  gboolean on_run_file_chooser(WebKitFileChooserRequest* request);
  gboolean on_run_color_chooser(WebKitColorChooserRequest* request);
  gboolean on_authenticate(WebKitAuthenticationRequest* request);
  void report(const char* dialog);

  WindowParts parts_;
  SignalScope view_signals_;
};

}  // namespace kavru::gtk
