#include "shell/gtk/features/display_keep_awake.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <gdk/gdkx.h>

namespace kavru::gtk {

std::unique_ptr<DisplayKeepAwake> DisplayKeepAwake::hold(GdkDisplay* display) {
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return std::unique_ptr<DisplayKeepAwake>(new DisplayKeepAwake(display));
}

// Every request goes under an error trap: a server that refuses one (an
// extension it lists but does not carry out) must not end the program, and
// the till then runs with the display as the server keeps it.
DisplayKeepAwake::DisplayKeepAwake(GdkDisplay* display)
    : display_(GObjectPtr<GdkDisplay>::retain(display)) {
  Display* x = gdk_x11_display_get_xdisplay(display);
  int event_base = 0;
  int error_base = 0;
  gdk_x11_display_error_trap_push(display);
  // The till may start while the display is blanked: show it again.
  XForceScreenSaver(x, ScreenSaverReset);
  if (XScreenSaverQueryExtension(x, &event_base, &error_base)) {
    XScreenSaverSuspend(x, True);
    saver_suspended_ = true;
  }
  if (DPMSQueryExtension(x, &event_base, &error_base) && DPMSCapable(x)) {
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    DPMSInfo(x, &level, &enabled);
    if (enabled && level != DPMSModeOn) DPMSForceLevel(x, DPMSModeOn);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  XFlush(x);
}

DisplayKeepAwake::~DisplayKeepAwake() {
  if (gdk_display_is_closed(display_.get())) return;
  Display* x = gdk_x11_display_get_xdisplay(display_.get());
  gdk_x11_display_error_trap_push(display_.get());
  if (saver_suspended_) XScreenSaverSuspend(x, False);
  gdk_x11_display_error_trap_pop_ignored(display_.get());
  // The process may end right after this: the requests must have reached
  // the server.
  XSync(x, False);
}

}  // namespace kavru::gtk
