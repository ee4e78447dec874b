#include "policy/update_restart.h"

namespace kavru {

bool in_quiet_window(const QuietWindow& window, int minute_of_day) {
  if (window.start_minute == window.end_minute) return false;
  if (window.start_minute < window.end_minute) {
    return minute_of_day >= window.start_minute && minute_of_day < window.end_minute;
  }
  return minute_of_day >= window.start_minute || minute_of_day < window.end_minute;
}

UpdateRestart update_restart(const UpdateState& state) {
  if (!state.replaced) return UpdateRestart::not_now;
  if (state.sale_open) {
    // The page's word decides: an open sale is never cut short, whatever
    // the hour.
    if (*state.sale_open) return UpdateRestart::not_now;
    return state.since_input >= kQuietAfterSale ? UpdateRestart::now : UpdateRestart::not_now;
  }
  if (!state.quiet_window || !in_quiet_window(*state.quiet_window, state.minute_of_day)) {
    return UpdateRestart::not_now;
  }
  return state.since_input >= kQuietInWindow ? UpdateRestart::now : UpdateRestart::not_now;
}

}  // namespace kavru
