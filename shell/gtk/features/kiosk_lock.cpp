#include "shell/gtk/features/kiosk_lock.h"

#include <utility>

#include "common/callback_boundary.h"
#include "common/journal.h"
#include "shell/gtk/features/latin_key.h"

namespace kavru::gtk {

namespace {

// Staff read Uzbek, as every text of the program's own.
constexpr const char* kQuestion = "Kavru POS yopilsinmi?";
constexpr const char* kClose = "Yopish";
constexpr const char* kCancel = "Bekor qilish";
constexpr const char* kInhibitReason = "Kassa ishlamoqda";

// Positive, so it cannot be mistaken for GTK's own responses, such as cancel or a closed dialog,
// which are all negative.
enum Response { response_close = 1 };

// Carries over Shift, Control and Alt alone, so Caps Lock or Num Lock in the event's state cannot
// make a chord look different. The Latin letter goes along with the typed keyval, so a shortcut
// can be known by its key under a Cyrillic layout.
kiosk::Key key_of(const GdkEventKey& event) {
  unsigned modifiers = 0;
  if (event.state & GDK_SHIFT_MASK) modifiers |= kiosk::Modifier::shift;
  if (event.state & GDK_CONTROL_MASK) modifiers |= kiosk::Modifier::control;
  if (event.state & GDK_MOD1_MASK) modifiers |= kiosk::Modifier::alt;
  return {event.keyval, modifiers, latin_keyval(event)};
}

}  // namespace

std::unique_ptr<KioskLock> KioskLock::attach(const WindowParts& parts,
                                             const std::string& product_name,
                                             std::function<void()> open_diagnostics) {
  return std::unique_ptr<KioskLock>(
      new KioskLock(parts, product_name, std::move(open_diagnostics)));
}

KioskLock::KioskLock(const WindowParts& parts, const std::string& product_name,
                     std::function<void()> open_diagnostics)
    : parts_(parts),
      open_diagnostics_(std::move(open_diagnostics)),
      diagnostics_keys_(open_diagnostics_ ? kiosk::DiagnosticsKeys::present
                                          : kiosk::DiagnosticsKeys::absent),
      awake_(ScreenSaverInhibit::start(product_name, kInhibitReason)),
      display_awake_(DisplayKeepAwake::hold(gtk_widget_get_display(GTK_WIDGET(parts.window)))),
      window_signals_(parts.window, this) {
  // "event" comes before the specific key, delete and state signals, so the
  // lock sees each event before the window's own handlers and the page do.
  connect_signal<"event", &KioskLock::on_event>(parts.window, this);
  connect_signal<"window-state-event", &KioskLock::on_window_state>(parts.window, this);
}

KioskLock::~KioskLock() { close_question(); }

gboolean KioskLock::on_event(GdkEvent* event) {
  switch (event->type) {
    case GDK_DELETE:
      report("close-refused");
      return TRUE;
    case GDK_KEY_PRESS: {
      kiosk::Key key = key_of(event->key);
      apply(chord_.on_press(key));
      if (open_diagnostics_) apply(diagnostics_chord_.on_press(key));
      if (kiosk::route(key, diagnostics_keys_) == kiosk::Route::to_page) return FALSE;
      report("key-swallowed");
      return TRUE;
    }
    case GDK_KEY_RELEASE:
      apply(chord_.on_release(key_of(event->key)));
      if (open_diagnostics_) apply(diagnostics_chord_.on_release(key_of(event->key)));
      return FALSE;
    default:
      return FALSE;
  }
}

// Answers FALSE, so that the window's own handlers see every change too.
gboolean KioskLock::on_window_state(GdkEventWindowState* event) {
  constexpr auto watched =
      static_cast<GdkWindowState>(GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED);
  // Focus, tiling and other state changes end here; only a change of the full-screen or iconified
  // bit can lead to a repair.
  if (!(event->changed_mask & watched)) return FALSE;
  kiosk::Repair repair =
      kiosk::repair({(event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0,
                     (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0});
  if (!repair.any()) return FALSE;
  if (repair.full_screen) gtk_window_fullscreen(parts_.window);
  if (repair.deiconify) gtk_window_present(parts_.window);
  report("window-restored");
  return FALSE;
}

void KioskLock::on_timer() { apply(chord_.on_timer()); }

void KioskLock::on_diagnostics_timer() { apply(diagnostics_chord_.on_timer()); }

void KioskLock::apply(const kiosk::DiagnosticsActions& actions) {
  if (actions.cancel_timer) {
    diagnostics_timer_.disarm();
    report("diagnostics-chord-released");
  }
  if (actions.arm_timer) {
    diagnostics_timer_.arm<"the kiosk diagnostics chord timer", &KioskLock::on_diagnostics_timer>(
        kiosk::kHoldChord, this);
  }
  if (actions.open) {
    report("diagnostics-opened");
    open_diagnostics_();
  }
}

void KioskLock::apply(const kiosk::Actions& actions) {
  // Cancelling comes before arming, so that actions asking for both leave the new timer running.
  if (actions.cancel_timer) {
    timer_.disarm();
    report("chord-released");
  }
  if (actions.arm_timer)
    timer_.arm<"the kiosk chord timer", &KioskLock::on_timer>(kiosk::kHoldChord, this);
  if (actions.ask) ask();
}

void KioskLock::ask() {
  // A stray Enter keeps the till running.
  const QuestionText question{GTK_MESSAGE_QUESTION,
                              kQuestion,
                              {{kCancel, GTK_RESPONSE_CANCEL}, {kClose, response_close}},
                              GTK_RESPONSE_CANCEL};
  if (question_.show<&KioskLock::on_response>(parts_.window, question, this)) {
    report("question-shown");
  }
}

// Escape and the window manager's close answer like "Bekor qilish".
void KioskLock::on_response(int response) {
  // The question is closed and the chord told so whatever the answer was, before a cancel returns
  // early.
  close_question();
  chord_.on_question_closed();
  if (response != response_close) return;
  report("quit");
  journal::write(journal::staff_close());
  g_application_quit(G_APPLICATION(parts_.application));
}

void KioskLock::close_question() {
  if (question_.close()) report("question-closed");
}

void KioskLock::report(const char* what) {
  if (const auto& observe = parts_.test_observer) observe("kiosk", {{"event", what}});
}

}  // namespace kavru::gtk
