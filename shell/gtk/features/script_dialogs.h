#pragma once
// Script dialogs answer at once, without showing anything, as the window's
// policy says (see policy/script_dialog_answer.h).
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class ScriptDialogs {
 public:
  // Answers the dialogs of the web view of `parts`, which must outlive the
  // result.
  static std::unique_ptr<ScriptDialogs> attach(const WindowParts& parts);

 private:
  explicit ScriptDialogs(WebKitWebView* view);
  gboolean on_script_dialog(WebKitScriptDialog* dialog);

  SignalScope view_signals_;
};

}  // namespace kavru::gtk
