#pragma once
// Keeps the X server from blanking the display for as long as the result
// lives. A session with no screen-saver service on its bus (a bare window
// manager on a till) still has the X server's own screen saver and DPMS,
// which blank and power down the display after their time-outs whatever
// the D-Bus inhibit asked. The screen saver extension's suspension stops
// both time-outs (the server runs DPMS's on the screen saver's timer), after
// a display already blanked or powered down is switched on.
//
// The suspension belongs to this program's X connection, so the server
// lifts it by itself should the program die. DPMS itself is left enabled:
// turning it off is a server setting that a crash would leave off for good,
// and the till would never power its display down again.
#include <gdk/gdk.h>

#include <memory>

#include "shell/gtk/glib/gobject_ptr.h"

namespace kavru::gtk {

class DisplayKeepAwake {
 public:
  // Holds `display` awake; null on a display that is not X11 (a Wayland
  // compositor blanks by its own idle rules, which this does not reach).
  static std::unique_ptr<DisplayKeepAwake> hold(GdkDisplay* display);
  ~DisplayKeepAwake();
  DisplayKeepAwake(const DisplayKeepAwake&) = delete;
  DisplayKeepAwake& operator=(const DisplayKeepAwake&) = delete;

 private:
  explicit DisplayKeepAwake(GdkDisplay* display);

  GObjectPtr<GdkDisplay> display_;
  bool saver_suspended_ = false;
};

}  // namespace kavru::gtk
