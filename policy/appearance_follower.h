#pragma once
// Whether the window is drawn light or dark. A window whose `theme` option is
// set keeps that appearance; otherwise it follows the desktop: the settings
// portal when the session has one, else the desktop's colour-scheme setting,
// and, where neither states a preference, the toolkit theme in use, since
// that is what the user sees everywhere else. Plain readings in, the
// appearance and the event to raise out; the platform reads and applies.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavru::theme {

enum class Appearance { light, dark };

// What a desktop setting asks for; `none` also for a value this program does
// not know, so that a newer desktop never breaks the window.
enum class Preference { none, dark, light };

// The portal's `color-scheme` of the `org.freedesktop.appearance` namespace:
// 0 no preference, 1 dark, 2 light.
Preference preference_of_portal_value(std::uint32_t value);
// The desktop's `color-scheme` setting: "default", "prefer-dark" or
// "prefer-light".
Preference preference_of_setting(std::string_view color_scheme);

// The toolkit's theme as configured, before this program asks for anything.
struct ToolkitTheme {
  std::string name;  // a dark variant ends in "-dark", or ":dark" in the variant form
  bool prefers_dark = false;
};
Appearance appearance_of_theme(const ToolkitTheme& theme);

// What the platform could read of the desktop at one moment.
struct SystemReading {
  std::optional<Preference> portal;   // absent while the session has no settings portal
  std::optional<Preference> setting;  // absent where the setting does not exist
  ToolkitTheme toolkit;
};

// The portal speaks for the desktop when there is one; the setting only
// without it; the toolkit theme wherever neither states a preference.
Appearance system_appearance(const SystemReading& reading);

// "light" or "dark": the payload of the window's `theme-changed` event.
std::string_view appearance_name(Appearance appearance);

// What the platform does after a reading: apply the appearance when set, and
// raise `theme-changed` with it when `raise_changed`.
struct Step {
  std::optional<Appearance> apply;
  bool raise_changed = false;
};

// Follows the readings of one window. The first appearance is the one the
// window starts with, not a change; afterwards only a different appearance
// is applied and raised, so repeated or unrelated setting signals raise
// nothing.
class AppearanceFollower {
 public:
  explicit AppearanceFollower(std::optional<Appearance> forced) : forced_(forced) {}

  // Whether the desktop matters at all; a forced window never reads it.
  bool follows_system() const { return !forced_; }
  // The forced appearance, applied once when the window is made; empty for
  // a window that follows the desktop.
  Step start();
  Step on_reading(const SystemReading& reading);

 private:
  std::optional<Appearance> forced_;
  std::optional<Appearance> current_;
};

}  // namespace kavru::theme
