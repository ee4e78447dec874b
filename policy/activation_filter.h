#pragma once
// A click or tap that brings an inactive window to the front only activates
// it: on a till, the tap that raises the window must not also press the
// button under the finger.
//
// A window manager gives the window focus while it holds the press, and lets
// the press through only afterwards, so when the press is handled the window
// is already active. What marks the activating press is that it went down
// before the window became active, on the display's clock (the clock of the
// events' own times). A press handled while the window is still inactive
// goes to the page: with no window manager, or for a window that takes no
// focus, no press would ever activate it, and holding those back would leave
// the page without any.
#include <cstdint>
#include <optional>
#include <vector>

namespace kavru::activation {

enum class Route { to_view, held_back };

// A button (by number) or a finger on the screen (by touch sequence); the two
// are counted apart.
struct Pointer {
  enum class Kind { button, finger };
  Kind kind = Kind::button;
  std::uintptr_t id = 0;
  bool operator==(const Pointer&) const = default;
};

class ActivationFilter {
 public:
  // The window became active; `display_time` is the display's clock then,
  // nullopt when the platform cannot tell it (every press then reaches the
  // view).
  void activated(std::optional<std::uint32_t> display_time);

  // `pointer` went down at `time` (0: unknown); `window_active` says whether
  // the window is active as the press is handled.
  Route press(Pointer pointer, std::uint32_t time, bool window_active);
  // What follows a press until it ends (a repeated press, a finger's moves)
  // goes where the press went.
  Route follow(Pointer pointer) const;
  // The release of a button or the end of a touch, which goes where its press went.
  Route end(Pointer pointer);

 private:
  std::optional<std::uint32_t> activated_at_;
  std::vector<Pointer> held_;
};

}  // namespace kavru::activation
