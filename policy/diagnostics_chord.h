#pragma once
// The kiosk till's second staff chord: Ctrl+Alt+Shift+D held for as long as
// the exit chord (kHoldChord) opens the staff diagnostics page. A kiosk has
// no menu to open it from, and support staff at the till have no laptop.
// Only a shop's build has the page, and with it the chord; elsewhere the
// keys are the page's, as they always were. Plain events in, decisions out;
// the platform's kiosk lock carries them out.
#include "policy/exit_chord.h"

namespace kavru::kiosk {

inline constexpr std::uint32_t kDiagnosticsLetter = 0x64;  // d

enum class DiagnosticsKeys { absent, present };

// Whether `key` is the diagnostics chord, Ctrl+Alt+Shift+D, on whatever
// layout the exit chord is recognised on.
bool is_diagnostics_chord(Key key);

// Where a key press goes in a kiosk whose build has, or has not, the
// diagnostics chord: as route() says, and the chord swallowed where there is
// one, so that the page never sees it.
Route route(Key key, DiagnosticsKeys diagnostics);

struct DiagnosticsActions {
  bool arm_timer = false;  // kHoldChord from now; replaces any armed timer
  bool cancel_timer = false;
  bool open = false;  // show the diagnostics page
};

// Held for kHoldChord it opens the page once; letting any of its keys go
// before that opens nothing. It opens again only once its keys were let go,
// so that a chord held on opens the page once, not every second.
class DiagnosticsChord {
 public:
  enum class Phase { idle, holding, opened };
  Phase phase() const { return phase_; }

  DiagnosticsActions on_press(Key key);
  DiagnosticsActions on_release(Key key);
  DiagnosticsActions on_timer();

 private:
  Phase phase_ = Phase::idle;
};

}  // namespace kavru::kiosk
