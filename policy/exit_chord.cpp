#include "policy/exit_chord.h"

namespace kavru::kiosk {

namespace {

bool is_latin_letter(std::uint32_t value) {
  return (value >= 'a' && value <= 'z') || (value >= 'A' && value <= 'Z');
}

// A character beyond ASCII: a legacy character keysym (those below the 3270,
// dead and function keys at 0xfd00) or a Unicode keysym.
bool is_other_character(std::uint32_t value) {
  constexpr std::uint32_t unicode = 0x01000000;
  return (value > 0x7f && value < 0xfd00) ||
         (value > unicode + 0x7f && value <= unicode + 0x10ffff);
}

bool is_chord_key(Key key) { return chord_letter(key) == keys::q || is_modifier_key(key.value); }

}  // namespace

// Only a letter of another script stands for its key's Latin letter: a
// punctuation key of a Latin layout (Dvorak's apostrophe where QWERTY has Q)
// is that key.
std::uint32_t chord_letter(Key key) {
  std::uint32_t value = key.value;
  if (!is_latin_letter(value)) {
    if (!is_other_character(value) || !is_latin_letter(key.latin)) return 0;
    value = key.latin;
  }
  return value | 0x20;  // lower case
}

bool is_modifier_key(std::uint32_t value) {
  return value == keys::shift_left || value == keys::shift_right || value == keys::control_left ||
         value == keys::control_right || value == keys::alt_left || value == keys::alt_right;
}

bool is_exit_chord(Key key) {
  constexpr unsigned all = Modifier::shift | Modifier::control | Modifier::alt;
  return chord_letter(key) == keys::q && (key.modifiers & all) == all;
}

Route route(Key key) {
  const bool control = (key.modifiers & Modifier::control) != 0;
  const bool alt = (key.modifiers & Modifier::alt) != 0;
  if (key.value == keys::f11) return Route::swallowed;
  if (alt && key.value == keys::f4) return Route::swallowed;
  const std::uint32_t typed = chord_letter(key);
  if (control && (typed == keys::q || typed == keys::w || typed == keys::h || typed == keys::m))
    return Route::swallowed;
  return Route::to_page;
}

Actions ExitChord::on_press(Key key) {
  // The key's own repeats while it is held do not restart the count.
  if (phase_ != Phase::idle || !is_exit_chord(key)) return {};
  phase_ = Phase::holding;
  return {.arm_timer = true};
}

Actions ExitChord::on_release(Key key) {
  if (phase_ != Phase::holding || !is_chord_key(key)) return {};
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
