#pragma once
// What a kiosk till does with the keys and the window: nobody leaves the POS
// page by a key, the window stays full screen, and staff end the program by
// holding one chord, which asks before it ends anything. Plain events in,
// decisions out; the platform's kiosk lock carries them out.
#include <chrono>
#include <cstdint>

namespace kavru::kiosk {

// Keys by their X11 keysym (the platform's key values are the same numbers).
namespace keys {
inline constexpr std::uint32_t q = 0x71, upper_q = 0x51;
inline constexpr std::uint32_t w = 0x77, upper_w = 0x57;
inline constexpr std::uint32_t h = 0x68, upper_h = 0x48;
inline constexpr std::uint32_t m = 0x6d, upper_m = 0x4d;
inline constexpr std::uint32_t f4 = 0xffc1, f11 = 0xffc8;
inline constexpr std::uint32_t escape = 0xff1b, enter = 0xff0d;
inline constexpr std::uint32_t shift_left = 0xffe1, shift_right = 0xffe2;
inline constexpr std::uint32_t control_left = 0xffe3, control_right = 0xffe4;
inline constexpr std::uint32_t alt_left = 0xffe9, alt_right = 0xffea;
}  // namespace keys

// Modifiers held while a key goes down (not counting that key itself).
enum Modifier : unsigned { shift = 1u << 0, control = 1u << 1, alt = 1u << 2 };

// A key as it went down or up. A letter of another script (a Russian or
// Uzbek Cyrillic layout) counts as the Latin letter its key types in a Latin
// layout, so the window's keys and the staff chord are the same keys on
// every layout; a Latin layout's own letters count as typed, so that Ctrl+Q
// is where the keyboard says Q.
struct Key {
  std::uint32_t value = 0;  // the keysym the active layout gives
  unsigned modifiers = 0;   // Modifier bits
  // The Latin letter's keysym the same physical key types in a configured
  // Latin layout (or by its place on a US keyboard where none is); 0 when
  // it types none.
  std::uint32_t latin = 0;
};

enum class Route { to_page, swallowed };

// Where a key press goes. Swallowed: the keys that would leave or close the
// window (Alt+F4, Ctrl+W, Ctrl+Q, F11, and the menu's Ctrl+H and Ctrl+M)
// and the staff chord. Everything else, Escape and Enter among them, is the
// page's.
Route route(Key key);

// The lower-case Latin letter `key` stands for in a chord (a letter of
// another script counts as its key's Latin letter, as Key says), or 0.
std::uint32_t chord_letter(Key key);

// Whether `value` is one of the chords' modifier keys (Shift, Ctrl, Alt).
bool is_modifier_key(std::uint32_t value);

// Whether `key` is the staff chord, Ctrl+Alt+Shift+Q.
bool is_exit_chord(Key key);

// How long the chord must stay held before the question comes: a brush of
// the keys asks nothing.
inline constexpr std::chrono::milliseconds kHoldChord{1000};

// What the platform must do after an event; every field is independent.
struct Actions {
  bool arm_timer = false;  // kHoldChord from now; replaces any armed timer
  bool cancel_timer = false;
  bool ask = false;  // show the question "Kavru POS yopilsinmi?"
};

enum class Phase { idle, holding, asking };

// The staff chord: held for kHoldChord it asks; letting any of its keys go
// before that asks nothing. While the question is up, the chord does
// nothing more.
class ExitChord {
 public:
  Phase phase() const { return phase_; }

  Actions on_press(Key key);
  Actions on_release(Key key);
  Actions on_timer();
  // The question was answered "Bekor qilish" (or closed): back to the till.
  void on_question_closed();

 private:
  Phase phase_ = Phase::idle;
};

// The window's state as the window manager reports it.
struct WindowState {
  bool full_screen = false;
  bool iconified = false;
};

// What puts a kiosk window back when anything (the window manager, a key
// it owns, a page leaving element full screen) took it out of full screen
// or hid it.
struct Repair {
  bool full_screen = false;
  bool deiconify = false;
  bool any() const { return full_screen || deiconify; }
};
Repair repair(WindowState state);

}  // namespace kavru::kiosk
