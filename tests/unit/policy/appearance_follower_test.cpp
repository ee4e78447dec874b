/*
 * Checks how the desktop's light or dark appearance is worked out and when a change is announced.
 * Raw portal values, setting strings and toolkit theme names are first turned into preferences or
 * appearances, and system_appearance then picks one from a reading of all three sources. The
 * follower takes such readings one by one and answers each with a step: an appearance to apply, if
 * any, and whether to raise the change event. It keeps the last applied appearance between calls,
 * so the order of readings matters.
 */
#include "policy/appearance_follower.h"

#include <gtest/gtest.h>

namespace kavru::theme {
namespace {

constexpr ToolkitTheme kLightTheme{"Adwaita", false};
constexpr const char* kDarkThemeName = "Adwaita-dark";

TEST(ThemePreference, PortalValues) {
  const struct {
    std::uint32_t value;
    Preference preference;
  } cases[] = {
      {0, Preference::none},          {1, Preference::dark}, {2, Preference::light},
      {3, Preference::none},  // a value added later states nothing we know
      {0xffffffff, Preference::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preference_of_portal_value(c.value), c.preference) << c.value;
  }
}

TEST(ThemePreference, SettingValues) {
  const struct {
    const char* value;
    Preference preference;
  } cases[] = {
      {"default", Preference::none},       {"prefer-dark", Preference::dark},
      {"prefer-light", Preference::light}, {"", Preference::none},
      {"Prefer-Dark", Preference::none},  // the setting is an enumeration: exact names only
      {"dark", Preference::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preference_of_setting(c.value), c.preference) << c.value;
  }
}

// Either the flag or the name can make a theme dark. In the name only an ending of "-dark" or
// ":dark" counts, so a theme that merely contains the word stays light.
TEST(ThemePreference, ToolkitThemes) {
  const struct {
    const char* name;
    bool prefers_dark;
    Appearance appearance;
  } cases[] = {
      {"Adwaita", false, Appearance::light},
      {"Adwaita-dark", false, Appearance::dark},
      {"Adwaita:dark", false, Appearance::dark},
      {"Adwaita", true, Appearance::dark},
      {"HighContrast", false, Appearance::light},
      {"Darkness", false, Appearance::light},        // "dark" inside the name is no variant
      {"Yaru-dark-blue", false, Appearance::light},  // nor before another suffix
      {"", false, Appearance::light},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(appearance_of_theme({c.name, c.prefers_dark}), c.appearance) << c.name;
  }
}

// An empty optional means the source gave no answer, while Preference::none means it answered
// without a preference. The difference decides the path: with no portal the setting is asked, but
// a portal that says none goes straight to the toolkit theme. So {none, dark, light theme} gives
// light, and {nullopt, dark, light theme} gives dark.
TEST(SystemAppearance, PortalFirstThenSettingThenToolkitTheme) {
  const ToolkitTheme dark_theme{kDarkThemeName, false};
  const struct {
    const char* name;
    SystemReading reading;
    Appearance appearance;
  } cases[] = {
      {"nothing to read: the toolkit theme",
       {std::nullopt, std::nullopt, kLightTheme},
       Appearance::light},
      {"nothing to read, a dark toolkit theme",
       {std::nullopt, std::nullopt, dark_theme},
       Appearance::dark},
      {"portal dark", {Preference::dark, std::nullopt, kLightTheme}, Appearance::dark},
      {"portal light over a dark toolkit theme",
       {Preference::light, std::nullopt, dark_theme},
       Appearance::light},
      {"portal without preference: the toolkit theme",
       {Preference::none, std::nullopt, dark_theme},
       Appearance::dark},
      {"the portal speaks for the desktop, not the setting",
       {Preference::light, Preference::dark, kLightTheme},
       Appearance::light},
      {"a portal without preference leaves the setting unread",
       {Preference::none, Preference::dark, kLightTheme},
       Appearance::light},
      {"no portal: the setting", {std::nullopt, Preference::dark, kLightTheme}, Appearance::dark},
      {"no portal, setting light",
       {std::nullopt, Preference::light, dark_theme},
       Appearance::light},
      {"no portal, setting default: the toolkit theme",
       {std::nullopt, Preference::none, dark_theme},
       Appearance::dark},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(system_appearance(c.reading), c.appearance) << c.name;
  }
}

TEST(AppearanceName, IsThePayloadOfTheEvent) {
  EXPECT_EQ(appearance_name(Appearance::light), "light");
  EXPECT_EQ(appearance_name(Appearance::dark), "dark");
}

// A reading in which only the portal varies. The theme is light, so Preference::none comes out as
// light in the follower tests.
SystemReading portal(Preference preference) { return {preference, std::nullopt, kLightTheme}; }

TEST(AppearanceFollower, TheFirstReadingIsAppliedWithoutAnEvent) {
  AppearanceFollower follower(std::nullopt);
  EXPECT_TRUE(follower.follows_system());
  // Nothing has been read yet, so there is no appearance to apply until the first reading arrives.
  EXPECT_FALSE(follower.start().apply);
  Step first = follower.on_reading(portal(Preference::dark));
  EXPECT_EQ(first.apply, Appearance::dark);
  // The first reading sets the starting point; there is no earlier appearance it could have
  // changed from.
  EXPECT_FALSE(first.raise_changed);
}

TEST(AppearanceFollower, EachChangeIsAppliedAndRaisedOnce) {
  AppearanceFollower follower(std::nullopt);
  follower.on_reading(portal(Preference::dark));
  Step to_light = follower.on_reading(portal(Preference::light));
  EXPECT_EQ(to_light.apply, Appearance::light);
  EXPECT_TRUE(to_light.raise_changed);
  // The same appearance again, by another route, changes nothing.
  Step repeated = follower.on_reading(portal(Preference::light));
  // This asks whether the optional is empty, not which appearance it holds: a repeat must ask for
  // no work at all.
  EXPECT_FALSE(repeated.apply);
  EXPECT_FALSE(repeated.raise_changed);
  // The preference differs from the one before, but it resolves to light through the theme, which
  // is already applied. The follower compares resulting appearances and not preferences.
  Step no_preference = follower.on_reading(portal(Preference::none));
  EXPECT_FALSE(no_preference.apply);
  EXPECT_FALSE(no_preference.raise_changed);
  Step to_dark = follower.on_reading(portal(Preference::dark));
  EXPECT_EQ(to_dark.apply, Appearance::dark);
  EXPECT_TRUE(to_dark.raise_changed);
}

TEST(AppearanceFollower, AForcedAppearanceIgnoresTheDesktop) {
  for (Appearance forced : {Appearance::light, Appearance::dark}) {
    AppearanceFollower follower(forced);
    EXPECT_FALSE(follower.follows_system());
    Step start = follower.start();
    EXPECT_EQ(start.apply, forced);
    EXPECT_FALSE(start.raise_changed);
    // A forced appearance is handed out by the first start only, so calling start again does not
    // apply it a second time.
    EXPECT_FALSE(follower.start().apply) << "applied once";
    // One of these readings always resolves to the opposite of the forced appearance, so the test
    // covers a real disagreement as well as agreement.
    for (Preference preference : {Preference::dark, Preference::light, Preference::none}) {
      Step step = follower.on_reading(portal(preference));
      EXPECT_FALSE(step.apply);
      EXPECT_FALSE(step.raise_changed);
    }
  }
}

}  // namespace
}  // namespace kavru::theme
