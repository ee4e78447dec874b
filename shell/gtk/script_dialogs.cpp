// Script dialogs answer at once, without showing anything: alert and prompt
// as if dismissed, confirm as refused, and leaving the page is always allowed.
#include "shell/callback_boundary.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/window_behaviours.h"

namespace kavru::gtk {

namespace {

// Handled in every case, also when answering failed: WebKit's own handler
// would open a dialog of its own.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  return at_boundary(
      "script-dialog",
      [&]() -> gboolean {
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
          case WEBKIT_SCRIPT_DIALOG_ALERT:
            break;
          case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
            break;
          case WEBKIT_SCRIPT_DIALOG_PROMPT:
            break;  // no text set: the prompt yields null
          case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            break;
        }
        return TRUE;
      },
      [] { return TRUE; });
}

}  // namespace

void install_script_dialogs(MainWindow& window) {
  g_signal_connect(window.web_view(), "script-dialog", G_CALLBACK(on_script_dialog), &window);
}

}  // namespace kavru::gtk
