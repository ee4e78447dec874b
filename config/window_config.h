/*
 * Plain records and enums that describe a window before it is created, with no behaviour of their
 * own. WindowConfig is the root and holds the smaller types by value, so copying an entry copies
 * everything it describes. Plain members carry a default, while std::optional members keep "not
 * set" apart from a real value such as zero, false or the first enumerator. make_app_config starts
 * from the defaults and overrides some by name.
 */
#pragma once
// One window entry of the configuration. Every member's initialiser is the
// value taken when the entry does not set it, so `WindowConfig{}` with only a
// label is a complete entry.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavru {

struct Position {
  double x = 0;
  double y = 0;
};

struct Margin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// preventOverflow: off/on, or a margin.
struct PreventOverflow {
  enum class Kind { off, on, margin };
  Kind kind = Kind::off;
  Margin margin;
};

struct Color {
  // Opaque black by default, as alpha starts at 255; a colour that sets just the three channels
  // stays opaque.
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

struct WindowEffect {
  std::string effect;
};
struct WindowEffects {
  std::vector<WindowEffect> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Color> color;
};

enum class Theme { light, dark };
enum class TitleBarStyle { visible, transparent, overlay };
enum class BackgroundThrottling { disabled, suspend, throttle };
enum class ScrollBarStyle { default_style, fluent_overlay };

// Where a window starts: a remote (or other-scheme) address or a local page path.
struct WindowUrl {
  // Tells how `value` is to be read: as a page path or as an address. Set the two together, since
  // changing the kind alone would leave "index.html" as an external address.
  enum class Kind { local_page, external };
  Kind kind = Kind::local_page;
  std::string value = "index.html";
};

struct WindowConfig {
  // Two entries that both leave this out would carry the same label.
  std::string label = "main";
  bool create = true;
  WindowUrl url;
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  // Unset differs from 0, which is a real coordinate.
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<PreventOverflow> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::optional<std::string> title;  // absent: the shell's default title
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  bool no_redirection_bitmap = false;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  std::optional<Position> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffects> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  // Unset, true and false are three distinct states, so test has_value() before reading the value;
  // a bare `if (devtools)` is true even for a stored false.
  std::optional<bool> devtools;
  std::optional<Color> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  // Exactly 16 bytes when present, so a longer identifier cannot be stored.
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::default_style;
  bool limit_navigations_to_app_bound_domains = false;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;
};

// The title a window gets when its entry sets none.
inline constexpr const char* kDefaultWindowTitle = "Kavru POS";

}  // namespace kavru
