#pragma once
// The Latin letter a key stands for by its place on the keyboard, whatever
// layout types on it now: a till set up for Russian or Uzbek Cyrillic types
// Cyrillic letters on the keys the window's shortcuts name in Latin.
#include <gdk/gdk.h>

namespace kavru::gtk {

// The keyval of the Latin letter that the physical key of `event` types in
// the first configured layout group that has one there. Where no configured
// layout types any ASCII character on that key (only Cyrillic layouts), the
// letter at its place on a US keyboard. 0 when the key is no letter.
guint latin_keyval(const GdkEventKey& event);

}  // namespace kavru::gtk
