#include "shell/gtk/features/kiosk_dialogs.h"

namespace kavru::gtk {

std::unique_ptr<KioskDialogs> KioskDialogs::attach(const WindowParts& parts) {
  return std::unique_ptr<KioskDialogs>(new KioskDialogs(parts));
}

// Handled also when answering failed: WebKit's own handlers would open the
// dialog.
KioskDialogs::KioskDialogs(const WindowParts& parts)
    : parts_(parts), view_signals_(parts.web_view, this) {
  WebKitWebView* view = parts.web_view;
  connect_signal<"run-file-chooser", &KioskDialogs::on_run_file_chooser, OnFailure::handled>(view,
                                                                                             this);
  connect_signal<"run-color-chooser", &KioskDialogs::on_run_color_chooser, OnFailure::handled>(
      view, this);
  connect_signal<"authenticate", &KioskDialogs::on_authenticate, OnFailure::handled>(view, this);
}

// The input gets no file and fires "cancel", as when the chooser is closed.
gboolean KioskDialogs::on_run_file_chooser(WebKitFileChooserRequest* request) {
  webkit_file_chooser_request_cancel(request);
  report("file-chooser");
  return TRUE;
}

// The input keeps its colour.
gboolean KioskDialogs::on_run_color_chooser(WebKitColorChooserRequest* request) {
  webkit_color_chooser_request_cancel(request);
  report("color-chooser");
  return TRUE;
}

// The load goes on without credentials, so the page gets the server's own
// answer (401 for HTTP), as a browser whose user dismissed the question.
gboolean KioskDialogs::on_authenticate(WebKitAuthenticationRequest* request) {
  webkit_authentication_request_authenticate(request, nullptr);
  report("authentication");
  return TRUE;
}

void KioskDialogs::report(const char* dialog) {
  if (const auto& observe = parts_.test_observer)
    observe("kiosk", {{"event", "dialog-refused"}, {"dialog", dialog}});
}

}  // namespace kavru::gtk
