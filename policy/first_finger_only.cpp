/*
 * Routes each touch by its sequence: a finger held back at its begin stays held back until its own
 * end or cancel, even after the passing finger lifts.
 */
#include "policy/first_finger_only.h"

#include <algorithm>

namespace kavru::touch {

Route FirstFingerOnly::on_touch(std::uintptr_t sequence, Phase phase) {
  // Looked up before the switch because end and cancel erase the sequence yet must still return
  // its route.
  const bool held = std::ranges::find(held_, sequence) != held_.end();
  switch (phase) {
    case Phase::begin:
      if (!passing_ && !held) {
        passing_ = sequence;
        return Route::to_view;
      }
      if (passing_ == sequence) return Route::to_view;
      if (!held) held_.push_back(sequence);
      return Route::held_back;
    case Phase::update:
      return held ? Route::held_back : Route::to_view;
    case Phase::end:
    case Phase::cancel:
      if (passing_ == sequence) passing_.reset();
      std::erase(held_, sequence);
      return held ? Route::held_back : Route::to_view;
  }
  return Route::to_view;
}

}  // namespace kavru::touch
