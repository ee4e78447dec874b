/*
 * Checks three rules of a window that must stay in place. route decides from key and modifiers
 * whether a key press is swallowed or goes to the page, ExitChord follows a held key combination
 * from the press through a timer to a question, and repair tells what brings the window back to
 * full screen. Of these, ExitChord keeps state between calls: once it is asking,
 * on_question_closed has to come before the chord can start again.
 */
#include "policy/kiosk_policy.h"

#include <gtest/gtest.h>

namespace kavru::kiosk {
namespace {

constexpr unsigned kChordModifiers = Modifier::control | Modifier::alt | Modifier::shift;

TEST(KioskKeys, WindowKeysAreSwallowedAndThePageKeepsTheRest) {
  struct Case {
    const char* name;
    Key key;
    Route expected;
  };
  // Key and modifiers are matched together: F4 is swallowed with Alt but not alone or with Ctrl,
  // while F11 is swallowed with and without Shift. Letters appear in two forms because Shift turns
  // q into upper_q.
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
  };
  for (const Case& c : cases) EXPECT_EQ(route(c.key), c.expected) << c.name;
}

TEST(KioskKeys, TheChordIsCtrlAltShiftQAndNothingLess) {
  EXPECT_TRUE(is_exit_chord({keys::upper_q, kChordModifiers}));
  // With Caps Lock on, Shift gives the lower-case letter, so both forms count.
  EXPECT_TRUE(is_exit_chord({keys::q, kChordModifiers}));
  EXPECT_FALSE(is_exit_chord({keys::q, Modifier::control | Modifier::alt}));
  EXPECT_FALSE(is_exit_chord({keys::upper_q, Modifier::control | Modifier::shift}));
  EXPECT_FALSE(is_exit_chord({keys::w, kChordModifiers}));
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
  chord.on_question_closed();
  EXPECT_EQ(chord.phase(), Phase::idle);
  EXPECT_TRUE(chord.on_press({keys::upper_q, kChordModifiers}).arm_timer);
}

TEST(ExitChord, LettingAnyOfItsKeysGoEarlyAsksNothing) {
  // on_release gets the key alone, without modifiers. The letter is tried in both forms, as its
  // form depends on whether Shift is still down when it goes up, and the modifier keys include
  // left and right ones.
  for (std::uint32_t released :
       {keys::q, keys::upper_q, keys::shift_left, keys::control_right, keys::alt_left}) {
    ExitChord chord;
    chord.on_press({keys::upper_q, kChordModifiers});
    EXPECT_TRUE(chord.on_release(released).cancel_timer) << released;
    EXPECT_FALSE(chord.on_timer().ask) << released;
    EXPECT_EQ(chord.phase(), Phase::idle);
  }
}

TEST(ExitChord, OtherKeysNeitherStartNorEndTheHold) {
  ExitChord chord;
  EXPECT_FALSE(chord.on_press({keys::q, Modifier::control}).arm_timer);
  EXPECT_FALSE(chord.on_timer().ask);
  chord.on_press({keys::upper_q, kChordModifiers});
  EXPECT_FALSE(chord.on_release('a').cancel_timer);
  EXPECT_TRUE(chord.on_timer().ask);
}

TEST(KioskWindow, WhateverTookItOutOfFullScreenOrHidItIsUndone) {
  struct Case {
    WindowState state;
    bool full_screen, deiconify;
  };
  // The first flag of WindowState stands for full screen, the second for iconified. Each is
  // repaired on its own, so {false, true} needs both actions.
  for (const Case& c : {Case{{true, false}, false, false}, Case{{false, false}, true, false},
                        Case{{true, true}, false, true}, Case{{false, true}, true, true}}) {
    Repair repaired = repair(c.state);
    EXPECT_EQ(repaired.full_screen, c.full_screen);
    EXPECT_EQ(repaired.deiconify, c.deiconify);
    EXPECT_EQ(repaired.any(), c.full_screen || c.deiconify);
  }
}

}  // namespace
}  // namespace kavru::kiosk
