// Script dialogs answer at once, without showing anything, as the window's
// policy says (see policy/script_dialog_answer.h).
#include "shell/gtk/features/script_dialogs.h"

#include "policy/script_dialog_answer.h"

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

}  // namespace

std::unique_ptr<ScriptDialogs> ScriptDialogs::attach(const WindowParts& parts) {
  return std::unique_ptr<ScriptDialogs>(new ScriptDialogs(parts.web_view));
}

// Handled in every case, also when answering failed: WebKit's own handler
// would open a dialog of its own.
ScriptDialogs::ScriptDialogs(WebKitWebView* view) : view_signals_(view, this) {
  connect_signal<"script-dialog", &ScriptDialogs::on_script_dialog, OnFailure::handled>(view, this);
}

gboolean ScriptDialogs::on_script_dialog(WebKitScriptDialog* dialog) {
  const Kind kind = kind_of(dialog);
  give(dialog, kind, script_dialog::answer(kind));
  return TRUE;
}

}  // namespace kavru::gtk
