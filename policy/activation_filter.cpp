#include "policy/activation_filter.h"

#include <algorithm>

namespace kavru::activation {

namespace {

// Display times are milliseconds that wrap around every 49.7 days: of two
// times, the later is the one less than half the range ahead.
bool not_after(std::uint32_t time, std::uint32_t reference) {
  return static_cast<std::int32_t>(time - reference) <= 0;
}

}  // namespace

void ActivationFilter::activated(std::optional<std::uint32_t> display_time) {
  activated_at_ = display_time;
}

Route ActivationFilter::press(Pointer pointer, std::uint32_t time, bool window_active) {
  const bool activating =
      window_active && activated_at_ && time != 0 && not_after(time, *activated_at_);
  if (!activating) return Route::to_view;
  if (std::ranges::find(held_, pointer) == held_.end()) held_.push_back(pointer);
  return Route::held_back;
}

Route ActivationFilter::follow(Pointer pointer) const {
  return std::ranges::find(held_, pointer) != held_.end() ? Route::held_back : Route::to_view;
}

Route ActivationFilter::end(Pointer pointer) {
  const Route route = follow(pointer);
  std::erase(held_, pointer);
  return route;
}

}  // namespace kavru::activation
