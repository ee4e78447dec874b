#pragma once
// Key presses go to the page first; only the ones it leaves unhandled reach
// the menu's shortcuts, except while the page does not answer.
#include <gtk/gtk.h>

#include <memory>

#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class HangGuard;

class KeyRouting {
 public:
  // Routes the keys of the window of `parts`, which must outlive the result,
  // as `hang` says; `hang` must outlive it too.
  static std::unique_ptr<KeyRouting> attach(const WindowParts& parts, const HangGuard& hang);

 private:
  KeyRouting(const WindowParts& parts, const HangGuard& hang);
  gboolean on_key_press(GdkEventKey* event);

  WindowParts parts_;
  const HangGuard& hang_;  // says when the shortcuts see keys first
  SignalScope window_signals_;
};

}  // namespace kavru::gtk
