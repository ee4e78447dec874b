// Script dialogs answer at once, without showing anything, as the window's
// policy says (see policy/script_dialog_policy.h).
#include "policy/script_dialog_policy.h"

#include "common/callback_boundary.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/window_behaviours.h"

namespace kavru::gtk {

namespace {

using script_dialog::Answer;
using script_dialog::Kind;

Kind kind_of(WebKitScriptDialog* dialog) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return Kind::alert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return Kind::confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return Kind::prompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      return Kind::leave_page;
  }
  return Kind::unknown;
}

void give(WebKitScriptDialog* dialog, Kind kind, Answer answer) {
  const gboolean accepted = answer == Answer::accept;
  switch (kind) {
    case Kind::confirm:
    case Kind::leave_page:
      webkit_script_dialog_confirm_set_confirmed(dialog, accepted);
      break;
    case Kind::prompt:
      // A prompt given no text yields null, as when cancelled.
      if (accepted) {
        webkit_script_dialog_prompt_set_text(dialog,
                                             webkit_script_dialog_prompt_get_default_text(dialog));
      }
      break;
    case Kind::alert:
    case Kind::unknown:
      break;  // closing is the whole answer
  }
}

// Handled in every case, also when answering failed: WebKit's own handler
// would open a dialog of its own.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  return at_boundary(
      "script-dialog",
      [&]() -> gboolean {
        const Kind kind = kind_of(dialog);
        give(dialog, kind, script_dialog::answer(kind));
        return TRUE;
      },
      [] { return TRUE; });
}

}  // namespace

void install_script_dialogs(MainWindow& window) {
  g_signal_connect(window.web_view(), "script-dialog", G_CALLBACK(on_script_dialog), &window);
}

}  // namespace kavru::gtk
