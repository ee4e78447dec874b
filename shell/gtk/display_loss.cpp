#include "shell/gtk/display_loss.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include "common/callback_boundary.h"
#include "shell/gtk/journal_writer.h"

namespace kavru::gtk {

namespace {

// Xlib's handler takes no data of ours: the journal of the one watch held.
JournalWriter* watched_journal = nullptr;

// Called by Xlib once the connection is broken; Xlib ends the process if it
// returns. Nothing can be drawn or flushed through the connection any more,
// and the toolkit's exit handlers would touch it again: the journal is told
// of a normal end and the process ends at once.
int on_connection_lost(Display* /*display*/) {
  at_boundary("the display's connection lost", [] {
    if (watched_journal) watched_journal->ended(0);
  });
  _exit(0);
}

}  // namespace

std::unique_ptr<DisplayLoss> DisplayLoss::watch(GdkDisplay* display, JournalWriter* journal) {
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  watched_journal = journal;
  // Set after GDK opened the display, so that it replaces GDK's handler.
  return std::unique_ptr<DisplayLoss>(new DisplayLoss(XSetIOErrorHandler(on_connection_lost)));
}

DisplayLoss::DisplayLoss(Handler previous) : previous_(previous) {}

DisplayLoss::~DisplayLoss() {
  XSetIOErrorHandler(previous_);
  watched_journal = nullptr;
}

}  // namespace kavru::gtk
