#pragma once
// One cash-drawer open per second: a page stuck in a loop, or a double tap,
// must not fire the solenoid again and again.
#include <chrono>
#include <optional>

namespace kavru::printing {

class DrawerLimit {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{1000};

  // Whether an open at `now` may go ahead; one that may is counted, whether
  // or not its pulse then reaches the drawer (it may have).
  bool try_open(Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_open_;
};

inline constexpr const char* kDrawerTooSoon = "the cash drawer was opened less than a second ago";

}  // namespace kavru::printing
