/*
 * Checks which items of the web view's stock context menu survive. verdict decides on a single
 * action, and kept_entries applies that to a whole menu and returns the positions of the entries
 * to keep, in ascending order. Separators have no verdict of their own in these cases: they stay
 * or go depending on the items around them.
 */
#include "policy/context_menu_verdict.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavru::context_menu {
namespace {

TEST(ContextMenuVerdict, ItemsForNewWindowsDownloadsAndTheInspectorGo) {
  // The custom and unknown actions are in this list too, so an item that is not recognised is
  // removed and not let through.
  for (Action action :
       {Action::open_link_in_new_window, Action::download_link_to_disk,
        Action::open_image_in_new_window, Action::download_image_to_disk,
        Action::open_frame_in_new_window, Action::open_video_in_new_window,
        Action::open_audio_in_new_window, Action::download_video_to_disk,
        Action::download_audio_to_disk, Action::inspect_element, Action::custom, Action::unknown}) {
    // The action's name is printed on failure, since the loop would otherwise not tell which one
    // got the wrong verdict.
    EXPECT_EQ(verdict(action), Verdict::remove) << name(action);
  }
}

TEST(ContextMenuVerdict, NavigationCopyingEditingSpellingAndMediaItemsStay) {
  for (Action action : {Action::go_back,
                        Action::go_forward,
                        Action::stop,
                        Action::reload,
                        Action::open_link,
                        Action::copy_link_to_clipboard,
                        Action::copy_image_to_clipboard,
                        Action::copy_image_url_to_clipboard,
                        Action::copy,
                        Action::cut,
                        Action::paste,
                        Action::paste_as_plain_text,
                        Action::delete_selection,
                        Action::select_all,
                        Action::input_methods,
                        Action::unicode,
                        Action::insert_emoji,
                        Action::spelling_guess,
                        Action::no_guesses_found,
                        Action::ignore_spelling,
                        Action::learn_spelling,
                        Action::ignore_grammar,
                        Action::copy_video_link_to_clipboard,
                        Action::media_play,
                        Action::media_pause,
                        Action::media_mute,
                        Action::toggle_media_controls,
                        Action::toggle_media_loop,
                        Action::enter_video_fullscreen}) {
    EXPECT_EQ(verdict(action), Verdict::keep) << name(action);
  }
}

TEST(ContextMenuVerdict, ValuesOutsideTheEnumerationAreUnknownAndGo) {
  // A value with no enumerator, such as one a newer library might send. Both functions must have
  // an answer for it, and the answer is the same as for Action::unknown.
  auto beyond = static_cast<Action>(1000);
  EXPECT_EQ(verdict(beyond), Verdict::remove);
  EXPECT_EQ(name(beyond), "unknown");
  EXPECT_EQ(name(Action::download_link_to_disk), "download-link-to-disk");
}

// One menu and the result wanted from it. The kept numbers are indexes into entries, so they also
// show which of several equal separators was chosen.
struct KeptCase {
  const char* name;
  std::vector<Entry> entries;
  std::vector<std::size_t> kept;
};

// The second member marks the entry as a separator; the item entries below leave it out and get
// its default.
constexpr Entry separator{Action::no_action, true};

TEST(KeptEntries, SeparatorsStayOnlyBetweenKeptItems) {
  // A separator stays only if a kept item comes somewhere before it and another after it. When
  // several separators end up side by side, the last one is kept: in "removed group between
  // separators" entry 2 goes, entries 1 and 3 become neighbours, and the result is {0, 3, 4}. A
  // separator whose following items are all removed goes with them, as in {copy, separator,
  // inspect}, which leaves {0}.
  const KeptCase cases[] = {
      {"empty", {}, {}},
      {"stock link menu",
       {{Action::open_link},
        {Action::open_link_in_new_window},
        {Action::download_link_to_disk},
        {Action::copy_link_to_clipboard}},
       {0, 3}},
      {"nothing kept",
       {{Action::download_image_to_disk}, separator, {Action::inspect_element}},
       {}},
      {"separator before removed tail",
       {{Action::copy}, separator, {Action::inspect_element}},
       {0}},
      {"leading separator", {separator, {Action::reload}}, {1}},
      {"removed group between separators",
       {{Action::go_back},
        separator,
        {Action::open_image_in_new_window},
        separator,
        {Action::copy_image_to_clipboard}},
       {0, 3, 4}},
      {"separator kept between groups",
       {{Action::copy_link_to_clipboard},
        separator,
        {Action::download_image_to_disk},
        {Action::copy_image_to_clipboard}},
       {0, 1, 3}},
      {"doubled separators", {{Action::cut}, separator, separator, {Action::paste}}, {0, 2, 3}},
  };
  for (const auto& c : cases) {
    // Compares the whole vector, so an extra index or a wrong order fails as well as a missing
    // one.
    EXPECT_EQ(kept_entries(c.entries), c.kept) << c.name;
  }
}

}  // namespace
}  // namespace kavru::context_menu
