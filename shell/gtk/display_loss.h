#pragma once
// The session's X display going away (its X server gone when the session
// ends) is the end of the session, not a crash of the till. GDK's own
// handler of a broken X connection exits with status 1, which a supervisor
// takes for a crash (and starts the program again on a display that is no
// more) and which leaves the journal's run marker, so that the next start
// reports an abnormal end. While a DisplayLoss is held, the program ends
// with status 0 instead, as a normal end: the journal is told so first.
#include <gdk/gdk.h>

#include <memory>

// Xlib's Display, without its header's macros in every includer.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier)

namespace kavru::gtk {

class JournalWriter;

class DisplayLoss {
 public:
  // Watches `display`'s X connection; nullptr on another backend, or with no
  // display. `journal` (may be null) must outlive the watch. Xlib takes one
  // handler for the whole process: hold one watch at a time.
  static std::unique_ptr<DisplayLoss> watch(GdkDisplay* display, JournalWriter* journal);
  ~DisplayLoss();
  DisplayLoss(const DisplayLoss&) = delete;
  DisplayLoss& operator=(const DisplayLoss&) = delete;

 private:
  using Handler = int (*)(::_XDisplay*);
  explicit DisplayLoss(Handler previous);
  Handler previous_;
};

}  // namespace kavru::gtk
