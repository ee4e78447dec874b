/*
 * Finds a letter from the key's hardware code, not from what it typed. The keymap lists what that
 * code gives in every group and level, and the best Latin letter among them is taken in lowercase.
 * A table of US letter places serves when the lookup fails or no listed keyval is ASCII.
 */
#include "shell/gtk/features/latin_key.h"

#include <array>
#include <memory>
#include <string_view>
#include <tuple>

#include "shell/gtk/glib/glib_ptr.h"

namespace kavru::gtk {

namespace {

bool is_latin_letter(guint keyval) {
  return (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) ||
         (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z);
}

bool is_ascii(guint keyval) { return keyval >= GDK_KEY_space && keyval <= GDK_KEY_asciitilde; }

// The letter keys' codes are the same in X11's evdev and older xfree86 key
// code sets, and on Wayland (evdev's codes plus 8).
guint us_letter_at(guint16 keycode) {
  struct Row {
    guint16 first;
    std::string_view letters;
  };
  constexpr std::array rows{Row{24, "qwertyuiop"}, Row{38, "asdfghjkl"}, Row{52, "zxcvbnm"}};
  for (const Row& row : rows) {
    // Code 26 is 2 past 24 and gives e; code 34 is 10 past it, beyond the ten letters, and no row
    // takes it.
    if (keycode >= row.first && keycode - row.first < static_cast<int>(row.letters.size()))
      return static_cast<guint>(row.letters[keycode - row.first]);
  }
  return 0;
}

}  // namespace

guint latin_keyval(const GdkEventKey& event) {
  GdkDisplay* display =
      event.window ? gdk_window_get_display(event.window) : gdk_display_get_default();
  GdkKeymapKey* entries = nullptr;
  guint* keyvals = nullptr;
  gint count = 0;
  if (!display ||
      !gdk_keymap_get_entries_for_keycode(gdk_keymap_get_for_display(display),
                                          event.hardware_keycode, &entries, &keyvals, &count)) {
    return us_letter_at(event.hardware_keycode);
  }
  const std::unique_ptr<GdkKeymapKey, GLibRelease<g_free>> entries_owner(entries);
  const std::unique_ptr<guint, GLibRelease<g_free>> keyvals_owner(keyvals);
  guint letter = 0;
  const GdkKeymapKey* at = nullptr;
  bool ascii = false;
  for (gint i = 0; i < count; ++i) {
    ascii = ascii || is_ascii(keyvals[i]);
    if (!is_latin_letter(keyvals[i])) continue;
    // The group is compared before the level, so a shifted letter of group 0 wins over a plain one
    // of group 1.
    if (at && std::tie(at->group, at->level) <= std::tie(entries[i].group, entries[i].level))
      continue;
    letter = keyvals[i];
    at = &entries[i];
  }
  if (letter) return gdk_keyval_to_lower(letter);
  // A key that types only a comma and a question mark at code 58 gives 0, not the table's m.
  return ascii ? 0 : us_letter_at(event.hardware_keycode);
}

}  // namespace kavru::gtk
