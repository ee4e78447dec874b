#pragma once
// The kiosk till's lock on the main window (see policy/exit_chord.h): the
// window manager's close and the keys that would leave or close the window
// do nothing, the window is put back whenever it leaves full screen, staff
// leave by holding Ctrl+Alt+Shift+Q and answering the question, and the
// display stays awake meanwhile (through the session's screen-saver service
// where there is one, and the X server's own screen saver and DPMS).
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "policy/exit_chord.h"
#include "shell/gtk/features/display_keep_awake.h"
#include "shell/gtk/features/screen_saver_inhibit.h"
#include "shell/gtk/features/shown_question.h"
#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/one_shot_timer.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class KioskLock {
 public:
  // Locks the GTK window of `parts`, which must outlive the result. The
  // window starts full screen and without a menu by its configuration.
  static std::unique_ptr<KioskLock> attach(const WindowParts& parts,
                                           const std::string& product_name);
  ~KioskLock();
  KioskLock(const KioskLock&) = delete;
  KioskLock& operator=(const KioskLock&) = delete;

 private:
  KioskLock(const WindowParts& parts, const std::string& product_name);

  gboolean on_event(GdkEvent* event);
  gboolean on_window_state(GdkEventWindowState* event);
  void on_timer();
  void on_response(int response);
  void apply(const kiosk::Actions& actions);
  void ask();
  void close_question();
  void report(const char* what);

  WindowParts parts_;
  kiosk::ExitChord chord_;
  OneShotTimer timer_;
  ShownQuestion question_;
  std::unique_ptr<ScreenSaverInhibit> awake_;
  std::unique_ptr<DisplayKeepAwake> display_awake_;  // X11 only
  SignalScope window_signals_;
};

}  // namespace kavru::gtk
