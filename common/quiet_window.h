#pragma once
// A time of day when a till is not trading (the chain's night hours), in
// which an updated till that never hears from its page may restart.
#include <string_view>

#include "common/result.h"

namespace kavru {

// Minutes after midnight, local time; `end` may be earlier than `start` (a
// window over midnight). A window whose ends are equal is never open.
struct QuietWindow {
  int start_minute = 0;
  int end_minute = 0;
};

// Whether `minute_of_day` is inside `window`.
bool in_quiet_window(const QuietWindow& window, int minute_of_day);

// "03:00-05:00": two times of day, 24-hour, with two digits each.
Result<QuietWindow> parse_quiet_window(std::string_view text);

}  // namespace kavru
