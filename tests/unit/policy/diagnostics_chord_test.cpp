#include "policy/diagnostics_chord.h"

#include <gtest/gtest.h>

namespace kavru::kiosk {
namespace {

constexpr unsigned kChordModifiers = Modifier::control | Modifier::alt | Modifier::shift;
constexpr std::uint32_t d = 0x64, upper_d = 0x44;
// Keysyms of a Russian layout's letters, named by the Latin letter of their
// key on a US keyboard.
constexpr std::uint32_t kCyrillicD = 0x6d7, kCyrillicUpperD = 0x6f7;  // в, В
constexpr std::uint32_t kGeorgianD = 0x10010d3;                       // დ, a Unicode keysym
constexpr std::uint32_t kDvorakE = 0x65;  // on Dvorak, where QWERTY has D

TEST(DiagnosticsKeys, TheChordIsSwallowedOnlyWhereTheBuildHasIt) {
  struct Case {
    const char* name;
    Key key;
    Route with_page;     // a shop's kiosk
    Route without_page;  // any other kiosk: as it always was
  };
  const Case cases[] = {
      {"the chord", {upper_d, kChordModifiers}, Route::swallowed, Route::to_page},
      {"the chord, lower case", {d, kChordModifiers}, Route::swallowed, Route::to_page},
      {"the chord on Cyrillic",
       {kCyrillicUpperD, kChordModifiers, d},
       Route::swallowed,
       Route::to_page},
      {"the chord on Cyrillic, lower case",
       {kCyrillicD, kChordModifiers, d},
       Route::swallowed,
       Route::to_page},
      {"the chord on Georgian", {kGeorgianD, kChordModifiers, d}, Route::swallowed, Route::to_page},
      // Dvorak's D key is where QWERTY has H: D is where the keyboard says.
      {"the chord on Dvorak's E key",
       {kDvorakE, kChordModifiers, d},
       Route::to_page,
       Route::to_page},
      {"d", {d, 0}, Route::to_page, Route::to_page},
      {"Ctrl+D", {d, Modifier::control}, Route::to_page, Route::to_page},
      {"Ctrl+Alt+D", {d, Modifier::control | Modifier::alt}, Route::to_page, Route::to_page},
      {"Ctrl+Shift+D",
       {upper_d, Modifier::control | Modifier::shift},
       Route::to_page,
       Route::to_page},
      {"Alt+Shift+D", {upper_d, Modifier::alt | Modifier::shift}, Route::to_page, Route::to_page},
      {"a Cyrillic letter of no Latin key",
       {kCyrillicUpperD, kChordModifiers, 0},
       Route::to_page,
       Route::to_page},
      // The window's keys and the exit chord stay as they are either way.
      {"the exit chord", {keys::upper_q, kChordModifiers}, Route::swallowed, Route::swallowed},
      {"Ctrl+W", {keys::w, Modifier::control}, Route::swallowed, Route::swallowed},
      {"Alt+F4", {keys::f4, Modifier::alt}, Route::swallowed, Route::swallowed},
      {"Enter", {keys::enter, 0}, Route::to_page, Route::to_page},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(route(c.key, DiagnosticsKeys::present), c.with_page) << c.name;
    EXPECT_EQ(route(c.key, DiagnosticsKeys::absent), c.without_page) << c.name;
    EXPECT_EQ(route(c.key, DiagnosticsKeys::absent), route(c.key)) << c.name;
  }
}

TEST(DiagnosticsChord, HeldItOpensThePageOnce) {
  DiagnosticsChord chord;
  EXPECT_TRUE(chord.on_press({upper_d, kChordModifiers}).arm_timer);
  // The key's repeats while held do not restart the count.
  EXPECT_FALSE(chord.on_press({upper_d, kChordModifiers}).arm_timer);
  EXPECT_EQ(chord.phase(), DiagnosticsChord::Phase::holding);
  EXPECT_TRUE(chord.on_timer().open);
  EXPECT_EQ(chord.phase(), DiagnosticsChord::Phase::opened);
  // Held on, it opens nothing more.
  EXPECT_FALSE(chord.on_press({upper_d, kChordModifiers}).arm_timer);
  EXPECT_FALSE(chord.on_timer().open);
  // Let go, it opens again the next time.
  const DiagnosticsActions released = chord.on_release({upper_d, kChordModifiers});
  EXPECT_FALSE(released.cancel_timer);
  EXPECT_EQ(chord.phase(), DiagnosticsChord::Phase::idle);
  EXPECT_TRUE(chord.on_press({upper_d, kChordModifiers}).arm_timer);
  EXPECT_TRUE(chord.on_timer().open);
}

TEST(DiagnosticsChord, LettingAnyOfItsKeysGoTooSoonOpensNothing) {
  for (std::uint32_t released :
       {upper_d, d, keys::shift_left, keys::shift_right, keys::control_left, keys::control_right,
        keys::alt_left, keys::alt_right}) {
    DiagnosticsChord chord;
    ASSERT_TRUE(chord.on_press({upper_d, kChordModifiers}).arm_timer);
    EXPECT_TRUE(chord.on_release({released, kChordModifiers}).cancel_timer) << released;
    EXPECT_FALSE(chord.on_timer().open) << released;
  }
  // Another key let go (a stray one) leaves it held.
  DiagnosticsChord chord;
  ASSERT_TRUE(chord.on_press({upper_d, kChordModifiers}).arm_timer);
  EXPECT_FALSE(chord.on_release({'x', kChordModifiers}).cancel_timer);
  EXPECT_TRUE(chord.on_timer().open);
}

TEST(DiagnosticsChord, OnlyTheChordStartsIt) {
  for (Key key : {Key{upper_d, Modifier::control | Modifier::shift}, Key{d, 0},
                  Key{keys::upper_q, kChordModifiers}, Key{kCyrillicUpperD, kChordModifiers, 0}}) {
    DiagnosticsChord chord;
    EXPECT_FALSE(chord.on_press(key).arm_timer);
    EXPECT_FALSE(chord.on_timer().open);
  }
  DiagnosticsChord chord;
  EXPECT_TRUE(chord.on_press({kCyrillicUpperD, kChordModifiers, d}).arm_timer);
  EXPECT_TRUE(chord.on_timer().open);
}

}  // namespace
}  // namespace kavru::kiosk
