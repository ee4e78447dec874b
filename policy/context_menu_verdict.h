#pragma once
// Which items of the web view's stock context menu the window keeps: only
// those whose action the window can carry out. New windows never open and
// downloads never start, so items that would do either are dropped rather
// than offered and silently ignored.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace kavru::context_menu {

// The stock menu's actions. `unknown` stands for anything the glue cannot
// name, which includes actions of newer platform versions.
enum class Action {
  unknown,
  no_action,
  open_link,
  open_link_in_new_window,
  download_link_to_disk,
  copy_link_to_clipboard,
  open_image_in_new_window,
  download_image_to_disk,
  copy_image_to_clipboard,
  copy_image_url_to_clipboard,
  open_frame_in_new_window,
  go_back,
  go_forward,
  stop,
  reload,
  copy,
  cut,
  paste,
  delete_selection,
  select_all,
  input_methods,
  unicode,
  spelling_guess,
  no_guesses_found,
  ignore_spelling,
  learn_spelling,
  ignore_grammar,
  font_menu,
  bold,
  italic,
  underline,
  outline,
  inspect_element,
  open_video_in_new_window,
  open_audio_in_new_window,
  copy_video_link_to_clipboard,
  copy_audio_link_to_clipboard,
  toggle_media_controls,
  toggle_media_loop,
  enter_video_fullscreen,
  media_play,
  media_pause,
  media_mute,
  download_video_to_disk,
  download_audio_to_disk,
  insert_emoji,
  paste_as_plain_text,
  custom,
};

enum class Verdict { keep, remove };

// Whether an item with this action stays in the menu. Unknown actions go:
// the window cannot vouch for what they do.
Verdict verdict(Action action);

// A stable lower-case name, for reports.
std::string_view name(Action action);

struct Entry {
  Action action = Action::unknown;
  bool separator = false;
};

// The positions of the entries that stay, in order: kept items, and a
// separator only where it still separates two kept items.
std::vector<std::size_t> kept_entries(std::span<const Entry> entries);

}  // namespace kavru::context_menu
