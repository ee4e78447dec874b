#pragma once
// The kiosk till's lock on the main window (see policy/exit_chord.h): the
// window manager's close and the keys that would leave or close the window
// do nothing, the window is put back whenever it leaves full screen, staff
// leave by holding Ctrl+Alt+Shift+Q and answering the question (and, in a
// shop's build, open the diagnostics page by holding Ctrl+Alt+Shift+D), and the
// display stays awake meanwhile (through the session's screen-saver service
// where there is one, and the X server's own screen saver and DPMS).
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "policy/diagnostics_chord.h"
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
  // `open_diagnostics` shows the diagnostics page; empty in a build without
  // one, whose kiosk has no such chord.
  static std::unique_ptr<KioskLock> attach(const WindowParts& parts,
                                           const std::string& product_name,
                                           std::function<void()> open_diagnostics = {});
  ~KioskLock();
  KioskLock(const KioskLock&) = delete;
  KioskLock& operator=(const KioskLock&) = delete;

 private:
  KioskLock(const WindowParts& parts, const std::string& product_name,
            std::function<void()> open_diagnostics);

  gboolean on_event(GdkEvent* event);
  gboolean on_window_state(GdkEventWindowState* event);
  void on_timer();
  void on_diagnostics_timer();
  void apply(const kiosk::DiagnosticsActions& actions);
  void on_response(int response);
  void apply(const kiosk::Actions& actions);
  void ask();
  void close_question();
  void report(const char* what);

  WindowParts parts_;
  kiosk::ExitChord chord_;
  OneShotTimer timer_;
  std::function<void()> open_diagnostics_;
  kiosk::DiagnosticsKeys diagnostics_keys_;
  kiosk::DiagnosticsChord diagnostics_chord_;
  OneShotTimer diagnostics_timer_;
  ShownQuestion question_;
  std::unique_ptr<ScreenSaverInhibit> awake_;
  std::unique_ptr<DisplayKeepAwake> display_awake_;  // X11 only
  SignalScope window_signals_;
};

}  // namespace kavru::gtk
