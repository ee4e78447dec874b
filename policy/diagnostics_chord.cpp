/*
 * Recognises the diagnostics chord and times its hold. A press moves idle to holding and arms the
 * timer, the timer moves holding to opened, and releasing a chord key returns to idle from either.
 */
#include "policy/diagnostics_chord.h"

namespace kavru::kiosk {

namespace {

// Modifiers held are not checked, so letting go of D after Ctrl still counts as a release.
bool is_chord_key(Key key) {
  return chord_letter(key) == kDiagnosticsLetter || is_modifier_key(key.value);
}

}  // namespace

bool is_diagnostics_chord(Key key) {
  constexpr unsigned all = Modifier::shift | Modifier::control | Modifier::alt;
  return chord_letter(key) == kDiagnosticsLetter && (key.modifiers & all) == all;
}

Route route(Key key, DiagnosticsKeys diagnostics) {
  if (diagnostics == DiagnosticsKeys::present && is_diagnostics_chord(key)) {
    return Route::swallowed;
  }
  return route(key);
}

DiagnosticsActions DiagnosticsChord::on_press(Key key) {
  // The key's own repeats while it is held do not restart the count.
  if (phase_ != Phase::idle || !is_diagnostics_chord(key)) return {};
  phase_ = Phase::holding;
  return {.arm_timer = true};
}

DiagnosticsActions DiagnosticsChord::on_release(Key key) {
  if (phase_ == Phase::idle || !is_chord_key(key)) return {};
  const bool was_holding = phase_ == Phase::holding;
  phase_ = Phase::idle;
  return {.cancel_timer = was_holding};
}

DiagnosticsActions DiagnosticsChord::on_timer() {
  // A timer that fires after the keys were let go finds idle and opens nothing.
  if (phase_ != Phase::holding) return {};
  phase_ = Phase::opened;
  return {.open = true};
}

}  // namespace kavru::kiosk
