/*
 * Measures the interval from the last granted open, so refused tries do not prolong the wait.
 */
#include "printing/drawer_limit.h"

namespace kavru::printing {

bool DrawerLimit::try_open(Clock::time_point now) {
  if (last_open_ && now - *last_open_ < kInterval) return false;
  last_open_ = now;
  return true;
}

}  // namespace kavru::printing
