/*
 * Keeps the command names of nine groups as compile-time literal arrays and hands them out through
 * two accessors. Each group has a pair of arrays, its full command list and the part its default
 * bundle allows; one record in kGroups ties that pair to the group's key, and
 * command_group_permissions() returns a view of these records. A separate array names the default
 * bundles that the umbrella bundle is made of. Nothing is allocated or filled in at run time, so
 * the accessors need no set-up and no order of calls.
 */
#include "config/permissions.h"

#include <array>

namespace kavru {

namespace {

using namespace std::string_view_literals;

// Sorted by byte value, so a name comes before a longer one that begins with it. The sv suffix
// makes each element a std::string_view, from which the array's type and length are deduced: a new
// name needs no count changed, but one without the suffix would not compile.
constexpr std::array kAppCommands = {
    "app_hide"sv, "app_show"sv, "bundle_type"sv, "default_window_icon"sv, "exit"sv,
    "fetch_data_store_identifiers"sv, "identifier"sv, "name"sv, "register_listener"sv,
    "remove_data_store"sv, "remove_listener"sv, "set_app_theme"sv, "set_dock_visibility"sv,
    "supports_multiple_windows"sv, "toolkit_version"sv, "version"sv};
// Eight of the sixteen commands above. Left out are app_hide, app_show, default_window_icon, exit,
// set_app_theme, set_dock_visibility and the two data store commands. A command added above stays
// out of the default bundle until it is named here too.
constexpr std::array kAppDefault = {
    "version"sv, "name"sv, "toolkit_version"sv, "identifier"sv, "bundle_type"sv,
    "register_listener"sv, "remove_listener"sv, "supports_multiple_windows"sv};

constexpr std::array kEventCommands = {"emit"sv, "emit_to"sv, "listen"sv, "unlisten"sv};
// The same four commands as above, in the bundle's own order, which is not to be sorted to match.
constexpr std::array kEventDefault = {"listen"sv, "unlisten"sv, "emit"sv, "emit_to"sv};

constexpr std::array kImageCommands = {"from_bytes"sv, "from_path"sv, "new"sv, "rgba"sv,
                                       "size"sv};
constexpr std::array kImageDefault = {"new"sv, "from_bytes"sv, "from_path"sv, "rgba"sv,
                                      "size"sv};

constexpr std::array kMenuCommands = {
    "append"sv, "create_default"sv, "get"sv, "insert"sv, "is_checked"sv, "is_enabled"sv,
    "items"sv, "new"sv, "popup"sv, "prepend"sv, "remove"sv, "remove_at"sv, "set_accelerator"sv,
    "set_as_app_menu"sv, "set_as_help_menu_for_nsapp"sv, "set_as_window_menu"sv,
    "set_as_windows_menu_for_nsapp"sv, "set_checked"sv, "set_enabled"sv, "set_icon"sv,
    "set_text"sv, "text"sv};
// All 22 menu commands, so the default bundle withholds none; a new one has to go into both lists
// to keep that so.
constexpr std::array kMenuDefault = {
    "new"sv, "append"sv, "prepend"sv, "insert"sv, "remove"sv, "remove_at"sv, "items"sv, "get"sv,
    "popup"sv, "create_default"sv, "set_as_app_menu"sv, "set_as_window_menu"sv, "text"sv,
    "set_text"sv, "is_enabled"sv, "set_enabled"sv, "set_accelerator"sv,
    "set_as_windows_menu_for_nsapp"sv, "set_as_help_menu_for_nsapp"sv, "is_checked"sv,
    "set_checked"sv, "set_icon"sv};

constexpr std::array kPathCommands = {"basename"sv, "dirname"sv, "extname"sv, "is_absolute"sv,
                                      "join"sv, "normalize"sv, "resolve"sv,
                                      "resolve_directory"sv};
constexpr std::array kPathDefault = {"resolve_directory"sv, "resolve"sv, "normalize"sv,
                                     "join"sv, "dirname"sv, "extname"sv, "basename"sv,
                                     "is_absolute"sv};

constexpr std::array kResourcesCommands = {"close"sv};
// Even a group of one command has two arrays, since its record takes a span for each list.
constexpr std::array kResourcesDefault = {"close"sv};

constexpr std::array kTrayCommands = {
    "get_by_id"sv, "new"sv, "remove_by_id"sv, "set_icon"sv, "set_icon_as_template"sv,
    "set_icon_with_as_template"sv, "set_menu"sv, "set_show_menu_on_left_click"sv,
    "set_temp_dir_path"sv, "set_title"sv, "set_tooltip"sv, "set_visible"sv};
// All twelve tray commands, in bundle order.
constexpr std::array kTrayDefault = {
    "new"sv, "get_by_id"sv, "remove_by_id"sv, "set_icon"sv, "set_menu"sv, "set_tooltip"sv,
    "set_title"sv, "set_visible"sv, "set_temp_dir_path"sv, "set_icon_as_template"sv,
    "set_icon_with_as_template"sv, "set_show_menu_on_left_click"sv};

constexpr std::array kWebviewCommands = {
    "clear_all_browsing_data"sv, "create_webview"sv, "create_webview_window"sv,
    "get_all_webviews"sv, "internal_toggle_devtools"sv, "print"sv, "reparent"sv,
    "set_webview_auto_resize"sv, "set_webview_background_color"sv, "set_webview_focus"sv,
    "set_webview_position"sv, "set_webview_size"sv, "set_webview_zoom"sv, "webview_close"sv,
    "webview_hide"sv, "webview_position"sv, "webview_show"sv, "webview_size"sv};
// Four of the eighteen commands: three that ask about webviews, and internal_toggle_devtools.
// Those that create, close, show, hide or reparent a webview stay out, as do the set_webview_
// ones.
constexpr std::array kWebviewDefault = {"get_all_webviews"sv, "webview_position"sv,
                                        "webview_size"sv, "internal_toggle_devtools"sv};

constexpr std::array kWindowCommands = {
    "activity_name"sv, "available_monitors"sv, "center"sv, "close"sv, "create"sv,
    "current_monitor"sv, "cursor_position"sv, "destroy"sv, "get_all_windows"sv, "hide"sv,
    "inner_position"sv, "inner_size"sv, "internal_toggle_maximize"sv, "is_always_on_top"sv,
    "is_closable"sv, "is_decorated"sv, "is_enabled"sv, "is_focused"sv, "is_fullscreen"sv,
    "is_maximizable"sv, "is_maximized"sv, "is_minimizable"sv, "is_minimized"sv,
    "is_resizable"sv, "is_visible"sv, "maximize"sv, "minimize"sv, "monitor_from_point"sv,
    "outer_position"sv, "outer_size"sv, "primary_monitor"sv, "request_user_attention"sv,
    "scale_factor"sv, "scene_identifier"sv, "set_always_on_bottom"sv, "set_always_on_top"sv,
    "set_background_color"sv, "set_badge_count"sv, "set_badge_label"sv, "set_closable"sv,
    "set_content_protected"sv, "set_cursor_grab"sv, "set_cursor_icon"sv,
    "set_cursor_position"sv, "set_cursor_visible"sv, "set_decorations"sv, "set_effects"sv,
    "set_enabled"sv, "set_focus"sv, "set_focusable"sv, "set_fullscreen"sv,
    "set_fullscreen_on_monitor"sv, "set_icon"sv, "set_ignore_cursor_events"sv,
    "set_max_size"sv, "set_maximizable"sv, "set_min_size"sv, "set_minimizable"sv,
    "set_overlay_icon"sv, "set_position"sv, "set_progress_bar"sv, "set_resizable"sv,
    "set_shadow"sv, "set_simple_fullscreen"sv, "set_size"sv, "set_size_constraints"sv,
    "set_skip_taskbar"sv, "set_theme"sv, "set_title"sv, "set_title_bar_style"sv,
    "set_visible_on_all_workspaces"sv, "show"sv, "start_dragging"sv,
    "start_resize_dragging"sv, "theme"sv, "title"sv, "toggle_maximize"sv, "unmaximize"sv,
    "unminimize"sv};
// Names that ask about windows and monitors, with one exception: internal_toggle_maximize is
// allowed here, while toggle_maximize, maximize and unmaximize are not, so the similar names are
// not interchangeable.
constexpr std::array kWindowDefault = {
    "get_all_windows"sv, "scale_factor"sv, "inner_position"sv, "outer_position"sv,
    "inner_size"sv, "outer_size"sv, "is_fullscreen"sv, "is_minimized"sv, "is_maximized"sv,
    "is_focused"sv, "is_decorated"sv, "is_resizable"sv, "is_maximizable"sv,
    "is_minimizable"sv, "is_closable"sv, "is_visible"sv, "is_enabled"sv, "title"sv,
    "current_monitor"sv, "primary_monitor"sv, "monitor_from_point"sv, "available_monitors"sv,
    "cursor_position"sv, "theme"sv, "is_always_on_top"sv, "activity_name"sv,
    "scene_identifier"sv, "internal_toggle_maximize"sv};

// The spans point into the arrays above, which therefore have static storage and come first. Rows
// stay in byte order of their keys. Both lists have the same span type, so swapping them in a row
// would still compile and make the full list the default.
constexpr std::array kGroups = {
    GroupPermissionData{"core:app", kAppCommands, kAppDefault},
    GroupPermissionData{"core:event", kEventCommands, kEventDefault},
    GroupPermissionData{"core:image", kImageCommands, kImageDefault},
    GroupPermissionData{"core:menu", kMenuCommands, kMenuDefault},
    GroupPermissionData{"core:path", kPathCommands, kPathDefault},
    GroupPermissionData{"core:resources", kResourcesCommands, kResourcesDefault},
    GroupPermissionData{"core:tray", kTrayCommands, kTrayDefault},
    GroupPermissionData{"core:webview", kWebviewCommands, kWebviewDefault},
    GroupPermissionData{"core:window", kWindowCommands, kWindowDefault},
};

// Each entry is a key from kGroups followed by ":default", in an order of its own. A new group
// needs a row there and, to be part of the umbrella bundle, a name here.
constexpr std::array kUmbrellaDefault = {
    "core:path:default"sv,    "core:event:default"sv, "core:window:default"sv,
    "core:webview:default"sv, "core:app:default"sv,   "core:image:default"sv,
    "core:resources:default"sv, "core:menu:default"sv, "core:tray:default"sv};

}  // namespace

// The records and the arrays they point to last as long as the program, so a caller may keep the
// spans without copying.
std::span<const GroupPermissionData> command_group_permissions() { return kGroups; }

std::span<const std::string_view> umbrella_default_bundle() { return kUmbrellaDefault; }

}  // namespace kavru
