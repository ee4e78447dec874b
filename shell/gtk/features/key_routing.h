#pragma once
// Key presses go to the page first; only the ones it leaves unhandled reach
// the menu's shortcuts, except while the page does not answer.
#include <gtk/gtk.h>

#include <memory>

#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class MainWindow;

class KeyRouting {
 public:
  // Routes the keys of `window`, which must outlive the result.
  static std::unique_ptr<KeyRouting> attach(MainWindow& window);

 private:
  explicit KeyRouting(MainWindow& window);
  gboolean on_key_press(GdkEventKey* event);

  MainWindow& window_;
  SignalScope window_signals_;
};

}  // namespace kavru::gtk
