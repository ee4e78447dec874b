#pragma once
// When a till whose program (or engine) was replaced under it by an update
// may restart into the new version: never in the middle of a sale. The page
// says whether a sale is open; once it says none is and nobody has touched
// a key or the pointer for a minute, the till restarts. A page that never
// says waits for the chain's quiet window (a time of day, outside trading)
// and five minutes without input.
#include <chrono>
#include <optional>

namespace kavru {

// A time of day, minutes after midnight, local time; `end` may be earlier
// than `start` (a window over midnight).
struct QuietWindow {
  int start_minute = 0;
  int end_minute = 0;
};

struct UpdateState {
  bool replaced = false;                // the program or its engine was replaced
  std::optional<bool> sale_open;        // what the page last said; none: it never said
  std::chrono::seconds since_input{0};  // since the last key or pointer input
  int minute_of_day = 0;                // now, local time
  std::optional<QuietWindow> quiet_window;
};

// A minute of quiet after the page said no sale is open; five in the quiet
// window for a page that never says.
inline constexpr std::chrono::seconds kQuietAfterSale{60};
inline constexpr std::chrono::seconds kQuietInWindow{300};

enum class UpdateRestart { not_now, now };

UpdateRestart update_restart(const UpdateState& state);

// Whether `minute_of_day` is inside `window`.
bool in_quiet_window(const QuietWindow& window, int minute_of_day);

}  // namespace kavru
