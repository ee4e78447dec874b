/*
 * Strips the forbidden items from WebKit's context menu before it pops up. The menu signal leads
 * to filter, which translates the items into the policy's actions, asks kept_entries which
 * positions stay, removes the others from the menu itself and then descends into the submenus of
 * the items that stayed. With a test observer set, the menu is walked once more to report what it
 * really holds afterwards. No state is carried from one menu to the next.
 */
#include "shell/gtk/features/context_menu_filter.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "policy/context_menu_verdict.h"

namespace kavru::gtk {

namespace {

using context_menu::Action;

// The length is written out and must change along with the rows: a row more than 47 does not
// compile, while a row fewer leaves a zeroed pair at the end.
constexpr std::array<std::pair<WebKitContextMenuAction, Action>, 47> kActions{{
    {WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, Action::no_action},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, Action::open_link},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, Action::open_link_in_new_window},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, Action::download_link_to_disk},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, Action::copy_link_to_clipboard},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, Action::open_image_in_new_window},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, Action::download_image_to_disk},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, Action::copy_image_to_clipboard},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, Action::copy_image_url_to_clipboard},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, Action::open_frame_in_new_window},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, Action::go_back},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, Action::go_forward},
    {WEBKIT_CONTEXT_MENU_ACTION_STOP, Action::stop},
    {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, Action::reload},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, Action::copy},
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, Action::cut},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, Action::paste},
    {WEBKIT_CONTEXT_MENU_ACTION_DELETE, Action::delete_selection},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, Action::select_all},
    {WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, Action::input_methods},
    {WEBKIT_CONTEXT_MENU_ACTION_UNICODE, Action::unicode},
    {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, Action::spelling_guess},
    {WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND, Action::no_guesses_found},
    {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, Action::ignore_spelling},
    {WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, Action::learn_spelling},
    {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR, Action::ignore_grammar},
    {WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU, Action::font_menu},
    {WEBKIT_CONTEXT_MENU_ACTION_BOLD, Action::bold},
    {WEBKIT_CONTEXT_MENU_ACTION_ITALIC, Action::italic},
    {WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE, Action::underline},
    {WEBKIT_CONTEXT_MENU_ACTION_OUTLINE, Action::outline},
    {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, Action::inspect_element},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW, Action::open_video_in_new_window},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW, Action::open_audio_in_new_window},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD, Action::copy_video_link_to_clipboard},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD, Action::copy_audio_link_to_clipboard},
    {WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS, Action::toggle_media_controls},
    {WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP, Action::toggle_media_loop},
    {WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN, Action::enter_video_fullscreen},
    {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY, Action::media_play},
    {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE, Action::media_pause},
    {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE, Action::media_mute},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK, Action::download_video_to_disk},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK, Action::download_audio_to_disk},
    {WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, Action::insert_emoji},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, Action::paste_as_plain_text},
    {WEBKIT_CONTEXT_MENU_ACTION_CUSTOM, Action::custom},
}};

// Searches the table by the WebKit action. An action with no row comes out as Action::unknown, so
// it is still put before the policy instead of being kept or dropped here.
Action action_of(WebKitContextMenuItem* item) {
  WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
  auto found =
      std::ranges::find(kActions, action, &std::pair<WebKitContextMenuAction, Action>::first);
  return found == kActions.end() ? Action::unknown : found->second;
}

// Filters `menu` and its submenus in place; adds the names of what was
// offered to `offered`, for test builds.
void filter(WebKitContextMenu* menu, nlohmann::json& offered) {
  // The two lists run in parallel: index i means the same item in both, and the policy answers in
  // these indices. The pointers are copied out first because removing an item changes the list
  // that WebKit returns.
  std::vector<WebKitContextMenuItem*> items;
  std::vector<context_menu::Entry> entries;
  for (GList* it = webkit_context_menu_get_items(menu); it; it = it->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    items.push_back(item);
    entries.push_back({action_of(item), webkit_context_menu_item_is_separator(item) != FALSE});
  }
  // Recorded before any removal, so a refused item is named too. What a refused item's submenu
  // holds is not, since only the submenus that stay are entered below.
  for (const auto& entry : entries) {
    if (!entry.separator) offered.push_back(context_menu::name(entry.action));
  }
  std::vector<std::size_t> staying = context_menu::kept_entries(entries);
  // Example: for Back, a separator and Reload with staying = {2}, i runs 2, 1, 0; Reload is found
  // and kept, the separator and Back are removed. The test reads i before lowering it, so position
  // 0 is visited and an empty menu skips the loop.
  for (std::size_t i = items.size(); i-- > 0;) {
    if (std::ranges::find(staying, i) == staying.end()) webkit_context_menu_remove(menu, items[i]);
  }
  // Only the items that stayed are touched from here on, as the menu has given up its hold on the
  // removed ones.
  for (std::size_t i : staying) {
    if (entries[i].separator) continue;
    if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(items[i])) {
      filter(submenu, offered);
    }
  }
}

// The names of the items `menu` and its submenus hold now, read back from
// the menu rather than from the policy's decision, so that test builds see
// what a removal that did not happen leaves on screen.
void add_names_of_items(WebKitContextMenu* menu, nlohmann::json& names) {
  for (GList* it = webkit_context_menu_get_items(menu); it; it = it->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    if (webkit_context_menu_item_is_separator(item)) continue;
    names.push_back(context_menu::name(action_of(item)));
    // A submenu's names come right after its parent's here, while filter lists a whole level
    // first. For A (holding B) and C, this gives A, B, C and filter gives A, C, B, so the two
    // arrays cannot be compared position by position.
    if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item)) {
      add_names_of_items(submenu, names);
    }
  }
}

}  // namespace

std::unique_ptr<ContextMenuFilter> ContextMenuFilter::attach(const WindowParts& parts) {
  return std::unique_ptr<ContextMenuFilter>(new ContextMenuFilter(parts));
}

// A menu whose filtering failed may still hold refused items: none is shown.
ContextMenuFilter::ContextMenuFilter(const WindowParts& parts)
    : parts_(parts), view_signals_(parts.web_view, this) {
  connect_signal<"context-menu", &ContextMenuFilter::on_context_menu, OnFailure::handled>(
      parts.web_view, this);
}

// Returning TRUE tells WebKit not to show the menu; FALSE lets it show what is left.
gboolean ContextMenuFilter::on_context_menu(WebKitContextMenu* menu, GdkEvent*,
                                            WebKitHitTestResult*) {
  nlohmann::json offered = nlohmann::json::array();
  // This must come before the observer's walk and the final count, which both read the menu as the
  // filtering left it.
  filter(menu, offered);
  if (const auto& observe = parts_.test_observer) {
    nlohmann::json kept = nlohmann::json::array();
    add_names_of_items(menu, kept);
    observe("context-menu", {{"offered", offered}, {"kept", kept}});
  }
  // Nothing left to offer: no empty menu pops up.
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace kavru::gtk
