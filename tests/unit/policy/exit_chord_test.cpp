/*
 * Checks the keyboard rules of a kiosk window, the hold that asks to leave it, and the repair of
 * its window state. route and is_exit_chord are decided from one key event alone: its keysym, its
 * modifiers and the Latin letter of the same physical key. ExitChord adds time to that: a press of
 * the chord asks for a timer, and if the timer fires before a release the question is shown. It
 * then stays in the asking phase until it is told that the question was closed.
 */
#include "policy/exit_chord.h"

#include <gtest/gtest.h>

namespace kavru::kiosk {
namespace {

constexpr unsigned kChordModifiers = Modifier::control | Modifier::alt | Modifier::shift;

// Keysyms of a Russian layout's letters, named by the Latin letter of their
// key on a US keyboard.
constexpr std::uint32_t kCyrillicQ = 0x6ca, kCyrillicUpperQ = 0x6ea;                 // й, Й
constexpr std::uint32_t kCyrillicW = 0x6c3, kCyrillicH = 0x6d2, kCyrillicM = 0x6d8;  // ц, р, ь
constexpr std::uint32_t kCyrillicC = 0x6d3;                                          // с
// A Unicode keysym is 0x1000000 plus the character's code point, here 0x10e5, so it lies far
// outside the range of the Cyrillic keysyms above.
constexpr std::uint32_t kGeorgianQ = 0x10010e5;  // ქ, a Unicode keysym
constexpr std::uint32_t kApostrophe = 0x27;      // on Dvorak, where QWERTY has Q
// Stands for a key that has no Latin letter to fall back on.
constexpr std::uint32_t kNone = 0;

TEST(KioskKeys, WindowKeysAreSwallowedAndThePageKeepsTheRest) {
  struct Case {
    const char* name;
    Key key;
    Route expected;
  };
  // The third member of a key is used only if the keysym is a letter of another script. Cyrillic й
  // with Ctrl falls back to q and is swallowed, but AZERTY's a on the same physical key is already
  // Latin and goes to the page. Modifiers matter per key: F4 is taken with Alt only, the letters
  // with Ctrl, and F11 with or without Shift.
  const Case cases[] = {
      {"Alt+F4", {keys::f4, Modifier::alt}, Route::swallowed},
      {"Ctrl+W", {keys::w, Modifier::control}, Route::swallowed},
      {"Ctrl+Shift+W", {keys::upper_w, Modifier::control | Modifier::shift}, Route::swallowed},
      {"Ctrl+Q", {keys::q, Modifier::control}, Route::swallowed},
      {"the chord", {keys::upper_q, kChordModifiers}, Route::swallowed},
      {"F11", {keys::f11, 0}, Route::swallowed},
      {"Shift+F11", {keys::f11, Modifier::shift}, Route::swallowed},
      {"Ctrl+H", {keys::h, Modifier::control}, Route::swallowed},
      {"Ctrl+M", {keys::m, Modifier::control}, Route::swallowed},
      {"Escape", {keys::escape, 0}, Route::to_page},
      {"Enter", {keys::enter, 0}, Route::to_page},
      {"a digit", {'4', 0}, Route::to_page},
      {"q", {keys::q, 0}, Route::to_page},
      {"Shift+Q", {keys::upper_q, Modifier::shift}, Route::to_page},
      {"Alt+Q", {keys::q, Modifier::alt}, Route::to_page},
      {"F4", {keys::f4, 0}, Route::to_page},
      {"Ctrl+F4", {keys::f4, Modifier::control}, Route::to_page},
      {"Ctrl+C", {'c', Modifier::control}, Route::to_page},
      {"Ctrl+V", {'v', Modifier::control}, Route::to_page},
      {"Alt+W", {keys::w, Modifier::alt}, Route::to_page},
      // A letter of another script is its key's Latin letter.
      {"Ctrl+Q on Cyrillic", {kCyrillicQ, Modifier::control, keys::q}, Route::swallowed},
      {"Ctrl+W on Cyrillic", {kCyrillicW, Modifier::control, keys::w}, Route::swallowed},
      {"Ctrl+H on Cyrillic", {kCyrillicH, Modifier::control, keys::h}, Route::swallowed},
      {"Ctrl+M on Cyrillic", {kCyrillicM, Modifier::control, keys::m}, Route::swallowed},
      {"Ctrl+Shift+Q on Cyrillic",
       {kCyrillicUpperQ, Modifier::control | Modifier::shift, keys::upper_q},
       Route::swallowed},
      {"Ctrl+Q on Georgian", {kGeorgianQ, Modifier::control, keys::q}, Route::swallowed},
      {"the chord on Cyrillic", {kCyrillicUpperQ, kChordModifiers, keys::q}, Route::swallowed},
      {"Q on Cyrillic", {kCyrillicQ, 0, keys::q}, Route::to_page},
      {"Alt+W on Cyrillic", {kCyrillicW, Modifier::alt, keys::w}, Route::to_page},
      {"Ctrl+C on Cyrillic", {kCyrillicC, Modifier::control, 'c'}, Route::to_page},
      {"a Cyrillic letter of no Latin key", {kCyrillicQ, Modifier::control, kNone}, Route::to_page},
      // A Latin layout's own letters and signs are what they type: AZERTY's
      // A on QWERTY's Q, Q on QWERTY's A, Dvorak's apostrophe on QWERTY's Q.
      {"Ctrl+A on AZERTY", {'a', Modifier::control, keys::q}, Route::to_page},
      {"Ctrl+Q on AZERTY", {keys::q, Modifier::control, 'a'}, Route::swallowed},
      {"Ctrl+' on Dvorak", {kApostrophe, Modifier::control, keys::q}, Route::to_page},
      {"F11 on Cyrillic", {keys::f11, 0, kNone}, Route::swallowed},
      {"Escape on Cyrillic", {keys::escape, 0, kNone}, Route::to_page},
  };
  for (const Case& c : cases) EXPECT_EQ(route(c.key), c.expected) << c.name;
}

TEST(KioskKeys, TheChordIsCtrlAltShiftQAndNothingLess) {
  struct Case {
    const char* name;
    Key key;
    bool chord;
  };
  // The letter counts in either case, since Shift or Caps Lock may change which one arrives. All
  // three modifiers are required, and the letter is found by the same fallback as in route, so
  // AZERTY's A on QWERTY's Q key does not count.
  const Case cases[] = {
      {"Ctrl+Alt+Shift+Q", {keys::upper_q, kChordModifiers}, true},
      {"with a lower-case q", {keys::q, kChordModifiers}, true},
      {"on Cyrillic", {kCyrillicUpperQ, kChordModifiers, keys::q}, true},
      {"on Cyrillic, Q's key in upper case",
       {kCyrillicUpperQ, kChordModifiers, keys::upper_q},
       true},
      {"without Shift", {keys::q, Modifier::control | Modifier::alt}, false},
      {"without Alt", {keys::upper_q, Modifier::control | Modifier::shift}, false},
      {"on Cyrillic without Alt",
       {kCyrillicUpperQ, Modifier::control | Modifier::shift, keys::q},
       false},
      {"W", {keys::w, kChordModifiers}, false},
      {"W's key on Cyrillic", {kCyrillicW, kChordModifiers, keys::w}, false},
      {"on AZERTY, QWERTY's Q key", {'A', kChordModifiers, keys::q}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_exit_chord(c.key), c.chord) << c.name;
}

TEST(ExitChord, HeldForItsTimeItAsksOnce) {
  ExitChord chord;
  EXPECT_TRUE(chord.on_press({keys::upper_q, kChordModifiers}).arm_timer);
  // Repeats of the held key do not restart the count.
  EXPECT_FALSE(chord.on_press({keys::upper_q, kChordModifiers}).arm_timer);
  EXPECT_TRUE(chord.on_timer().ask);
  EXPECT_EQ(chord.phase(), Phase::asking);
  // While the question is up, neither the chord nor a late timer asks again.
  EXPECT_FALSE(chord.on_press({keys::upper_q, kChordModifiers}).arm_timer);
  EXPECT_FALSE(chord.on_timer().ask);
  // Only this call leaves the asking phase. Without it the chord would stay dead after the first
  // question, because presses are ignored while asking.
  chord.on_question_closed();
  EXPECT_EQ(chord.phase(), Phase::idle);
  EXPECT_TRUE(chord.on_press({keys::upper_q, kChordModifiers}).arm_timer);
}

TEST(ExitChord, LettingAnyOfItsKeysGoEarlyAsksNothing) {
  // A key goes up with the modifiers that are still held, on the layout in
  // use then.
  const Key released[] = {{keys::q},
                          {keys::upper_q, Modifier::shift},
                          {kCyrillicQ, 0, keys::q},
                          {kCyrillicUpperQ, kChordModifiers, keys::q},
                          {keys::shift_left, Modifier::control | Modifier::alt},
                          {keys::control_right},
                          {keys::alt_left}};
  for (const Key& key : released) {
    ExitChord chord;
    chord.on_press({keys::upper_q, kChordModifiers});
    EXPECT_TRUE(chord.on_release(key).cancel_timer) << key.value;
    // The timer may already have been on its way when it was cancelled, so a firing after the
    // release must not ask.
    EXPECT_FALSE(chord.on_timer().ask) << key.value;
    EXPECT_EQ(chord.phase(), Phase::idle);
  }
}

TEST(ExitChord, OtherKeysNeitherStartNorEndTheHold) {
  ExitChord chord;
  EXPECT_FALSE(chord.on_press({keys::q, Modifier::control}).arm_timer);
  EXPECT_FALSE(chord.on_press({kCyrillicQ, Modifier::control, keys::q}).arm_timer);
  // No hold was started by the two presses above, so a timer firing now has nothing to ask about.
  EXPECT_FALSE(chord.on_timer().ask);
  chord.on_press({keys::upper_q, kChordModifiers});
  EXPECT_FALSE(chord.on_release({'a'}).cancel_timer);
  EXPECT_FALSE(chord.on_release({kCyrillicC, 0, 'c'}).cancel_timer);
  // The press was Q, but this release has no Latin letter to link it to that key, so the hold goes
  // on and the timer below still asks.
  EXPECT_FALSE(chord.on_release({kCyrillicQ, 0, kNone}).cancel_timer);
  EXPECT_TRUE(chord.on_timer().ask);
}

TEST(KioskWindow, WhateverTookItOutOfFullScreenOrHidItIsUndone) {
  struct Case {
    WindowState state;
    bool full_screen, deiconify;
  };
  // The state lists whether the window is full screen and whether it is hidden as an icon. Each
  // fault is repaired on its own: {false, true} needs both repairs, and {true, false} is the
  // wanted state and needs none.
  for (const Case& c : {Case{{true, false}, false, false}, Case{{false, false}, true, false},
                        Case{{true, true}, false, true}, Case{{false, true}, true, true}}) {
    Repair repaired = repair(c.state);
    EXPECT_EQ(repaired.full_screen, c.full_screen);
    EXPECT_EQ(repaired.deiconify, c.deiconify);
    // any must be true exactly when at least one repair is due, so a caller can skip a window that
    // is already right.
    EXPECT_EQ(repaired.any(), c.full_screen || c.deiconify);
  }
}

}  // namespace
}  // namespace kavru::kiosk
