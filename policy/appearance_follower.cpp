/*
 * Reduces desktop readings to light or dark and decides when the window must be told. The free
 * functions are stateless and meet in system_appearance; AppearanceFollower compares its result
 * with the last appearance it handed out, or bypasses it when one is forced.
 */
#include "policy/appearance_follower.h"

namespace kavru::theme {

namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

Preference preference_of_portal_value(std::uint32_t value) {
  switch (value) {
    case 1:
      return Preference::dark;
    case 2:
      return Preference::light;
    default:
      return Preference::none;
  }
}

Preference preference_of_setting(std::string_view color_scheme) {
  if (color_scheme == "prefer-dark") return Preference::dark;
  if (color_scheme == "prefer-light") return Preference::light;
  return Preference::none;
}

Appearance appearance_of_theme(const ToolkitTheme& theme) {
  bool dark =
      theme.prefers_dark || ends_with(theme.name, "-dark") || ends_with(theme.name, ":dark");
  return dark ? Appearance::dark : Appearance::light;
}

Appearance system_appearance(const SystemReading& reading) {
  // A portal that answers "none" still hides the setting: with the setting at dark, the toolkit
  // theme decides.
  const std::optional<Preference>& stated = reading.portal ? reading.portal : reading.setting;
  if (stated == Preference::dark) return Appearance::dark;
  if (stated == Preference::light) return Appearance::light;
  return appearance_of_theme(reading.toolkit);
}

std::string_view appearance_name(Appearance appearance) {
  return appearance == Appearance::dark ? "dark" : "light";
}

Step AppearanceFollower::start() {
  // Once current_ is set, a repeated call yields an empty step.
  if (!forced_ || current_) return {};
  current_ = forced_;
  return {forced_, false};
}

Step AppearanceFollower::on_reading(const SystemReading& reading) {
  if (forced_) return {};
  Appearance next = system_appearance(reading);
  if (current_ == next) return {};
  // Must be read before current_ is overwritten. Readings of dark, dark, light give dark without
  // an event, nothing, then light with one.
  bool first = !current_;
  current_ = next;
  return {next, !first};
}

}  // namespace kavru::theme
