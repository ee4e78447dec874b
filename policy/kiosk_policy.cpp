/*
 * Decides which keys the page gets, and runs the hold that leads to the exit question. Pressing
 * the chord moves ExitChord from idle to holding and arms a timer; releasing one of the chord's
 * keys first cancels it, otherwise the timer moves it to asking. Presses are then ignored until
 * on_question_closed makes it idle again.
 */
#include "policy/kiosk_policy.h"

namespace kavru::kiosk {

namespace {

bool is(std::uint32_t value, std::uint32_t lower, std::uint32_t upper) {
  return value == lower || value == upper;
}

// Either side's modifier counts, so letting go of one Shift ends the hold even while the other is
// down.
bool is_chord_key(std::uint32_t value) {
  return is(value, keys::q, keys::upper_q) || value == keys::shift_left ||
         value == keys::shift_right || value == keys::control_left ||
         value == keys::control_right || value == keys::alt_left || value == keys::alt_right;
}

}  // namespace

bool is_exit_chord(Key key) {
  constexpr unsigned all = Modifier::shift | Modifier::control | Modifier::alt;
  // Masking demands all three modifiers but ignores any other bits that are set.
  return is(key.value, keys::q, keys::upper_q) && (key.modifiers & all) == all;
}

Route route(Key key) {
  const bool control = (key.modifiers & Modifier::control) != 0;
  const bool alt = (key.modifiers & Modifier::alt) != 0;
  if (key.value == keys::f11) return Route::swallowed;
  if (alt && key.value == keys::f4) return Route::swallowed;
  // The exit chord includes Control and Q, so it is swallowed here too.
  if (control && (is(key.value, keys::q, keys::upper_q) || is(key.value, keys::w, keys::upper_w) ||
                  is(key.value, keys::h, keys::upper_h) || is(key.value, keys::m, keys::upper_m)))
    return Route::swallowed;
  return Route::to_page;
}

Actions ExitChord::on_press(Key key) {
  // The key's own repeats while it is held do not restart the count.
  if (phase_ != Phase::idle || !is_exit_chord(key)) return {};
  phase_ = Phase::holding;
  return {.arm_timer = true};
}

Actions ExitChord::on_release(std::uint32_t key_value) {
  if (phase_ != Phase::holding || !is_chord_key(key_value)) return {};
  phase_ = Phase::idle;
  return {.cancel_timer = true};
}

Actions ExitChord::on_timer() {
  if (phase_ != Phase::holding) return {};
  phase_ = Phase::asking;
  return {.ask = true};
}

void ExitChord::on_question_closed() {
  if (phase_ == Phase::asking) phase_ = Phase::idle;
}

Repair repair(WindowState state) {
  return {.full_screen = !state.full_screen, .deiconify = state.iconified};
}

}  // namespace kavru::kiosk
