/*
 * Decides which items of a stock context menu stay, from one constant table with a row for each
 * action. The lookups verdict() and name() both go through describe(), which uses the action's
 * numeric value as the row index, so the rows have to follow the enum's order; a compile-time
 * check enforces that. kept_entries() puts each item's action to verdict() and returns positions
 * in the given menu, working out as it goes which separators still divide something. No state is
 * kept between calls.
 */
#include "policy/context_menu_verdict.h"

#include <array>
#include <utility>

namespace kavru::context_menu {

namespace {

// One table row. Lookups go by position and never read `action`; it is there so that
// described_in_order() can compare it with the row's index.
struct Description {
  Action action;
  std::string_view name;
  Verdict verdict;
};

constexpr Verdict keep = Verdict::keep;
constexpr Verdict remove = Verdict::remove;

// Opening anything in a new window, downloading and the inspector (the
// window turns developer extras off) are what the window forbids; links still
// open in the window itself, as a click would open them.
constexpr std::array kDescriptions{
    Description{Action::unknown, "unknown", remove},
    Description{Action::no_action, "no-action", keep},
    Description{Action::open_link, "open-link", keep},
    Description{Action::open_link_in_new_window, "open-link-in-new-window", remove},
    Description{Action::download_link_to_disk, "download-link-to-disk", remove},
    Description{Action::copy_link_to_clipboard, "copy-link-to-clipboard", keep},
    Description{Action::open_image_in_new_window, "open-image-in-new-window", remove},
    Description{Action::download_image_to_disk, "download-image-to-disk", remove},
    Description{Action::copy_image_to_clipboard, "copy-image-to-clipboard", keep},
    Description{Action::copy_image_url_to_clipboard, "copy-image-url-to-clipboard", keep},
    Description{Action::open_frame_in_new_window, "open-frame-in-new-window", remove},
    Description{Action::go_back, "go-back", keep},
    Description{Action::go_forward, "go-forward", keep},
    Description{Action::stop, "stop", keep},
    Description{Action::reload, "reload", keep},
    Description{Action::copy, "copy", keep},
    Description{Action::cut, "cut", keep},
    Description{Action::paste, "paste", keep},
    Description{Action::delete_selection, "delete", keep},
    Description{Action::select_all, "select-all", keep},
    Description{Action::input_methods, "input-methods", keep},
    Description{Action::unicode, "unicode", keep},
    Description{Action::spelling_guess, "spelling-guess", keep},
    Description{Action::no_guesses_found, "no-guesses-found", keep},
    Description{Action::ignore_spelling, "ignore-spelling", keep},
    Description{Action::learn_spelling, "learn-spelling", keep},
    Description{Action::ignore_grammar, "ignore-grammar", keep},
    Description{Action::font_menu, "font-menu", keep},
    Description{Action::bold, "bold", keep},
    Description{Action::italic, "italic", keep},
    Description{Action::underline, "underline", keep},
    Description{Action::outline, "outline", keep},
    Description{Action::inspect_element, "inspect-element", remove},
    Description{Action::open_video_in_new_window, "open-video-in-new-window", remove},
    Description{Action::open_audio_in_new_window, "open-audio-in-new-window", remove},
    Description{Action::copy_video_link_to_clipboard, "copy-video-link-to-clipboard", keep},
    Description{Action::copy_audio_link_to_clipboard, "copy-audio-link-to-clipboard", keep},
    Description{Action::toggle_media_controls, "toggle-media-controls", keep},
    Description{Action::toggle_media_loop, "toggle-media-loop", keep},
    Description{Action::enter_video_fullscreen, "enter-video-fullscreen", keep},
    Description{Action::media_play, "media-play", keep},
    Description{Action::media_pause, "media-pause", keep},
    Description{Action::media_mute, "media-mute", keep},
    Description{Action::download_video_to_disk, "download-video-to-disk", remove},
    Description{Action::download_audio_to_disk, "download-audio-to-disk", remove},
    Description{Action::insert_emoji, "insert-emoji", keep},
    Description{Action::paste_as_plain_text, "paste-as-plain-text", keep},
    // The window adds no items of its own, so a custom item is not its.
    Description{Action::custom, "custom", remove},
};

// Row i has to hold the action whose value is i. The loop sees only rows that exist, so the count
// check after it catches rows missing at the end. That check is tied to `custom`, which therefore
// has to stay the last enumerator.
constexpr bool described_in_order() {
  for (std::size_t i = 0; i < kDescriptions.size(); ++i) {
    if (static_cast<int>(kDescriptions[i].action) != static_cast<int>(i)) return false;
  }
  return static_cast<int>(Action::custom) + 1 == static_cast<int>(kDescriptions.size());
}
static_assert(described_in_order(), "one description per action, in declaration order");

// A value outside the table gets row 0, the unknown one, and so is removed. One comparison covers
// both ends, because a negative value turns into a huge index: -1 becomes the largest size_t.
const Description& describe(Action action) {
  auto index = static_cast<std::size_t>(static_cast<int>(action));
  return index < kDescriptions.size() ? kDescriptions[index] : kDescriptions[0];
}

}  // namespace

Verdict verdict(Action action) { return describe(action).verdict; }

std::string_view name(Action action) { return describe(action).name; }

// For copy, separator, download-link-to-disk, separator, paste the result is 0, 3, 4: the download
// goes, and of the two separators only the one next to paste stays.
std::vector<std::size_t> kept_entries(std::span<const Entry> entries) {
  std::vector<std::size_t> kept;
  bool separator_pending = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].separator) {
      // A separator before the first kept item is forgotten, so the menu cannot begin with one.
      // One after the last kept item stays pending and is never written.
      separator_pending = !kept.empty();
      continue;
    }
    // A removed item leaves separator_pending alone, so a separator before it can still divide the
    // kept items on either side.
    if (verdict(entries[i].action) == Verdict::remove) continue;
    // The flag is set only after a separator was passed, so the backward walk is sure to meet one
    // before it runs below position 0.
    if (separator_pending) {
      // The separator nearest before this item stands for all of them.
      std::size_t separator = i;
      while (!entries[separator].separator) --separator;
      kept.push_back(separator);
      separator_pending = false;
    }
    kept.push_back(i);
  }
  return kept;
}

}  // namespace kavru::context_menu
