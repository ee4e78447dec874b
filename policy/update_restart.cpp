#include "policy/update_restart.h"

namespace kavru {

UpdateRestart update_restart(const UpdateState& state) {
  if (!state.replaced || state.since_replaced < state.pauses.settled) return UpdateRestart::not_now;
  if (state.sale_open) {
    // The page's word decides: an open sale is never cut short, whatever
    // the hour.
    if (*state.sale_open) return UpdateRestart::not_now;
    return state.since_input >= state.pauses.after_sale ? UpdateRestart::now
                                                        : UpdateRestart::not_now;
  }
  if (!state.quiet_window || !in_quiet_window(*state.quiet_window, state.minute_of_day)) {
    return UpdateRestart::not_now;
  }
  return state.since_input >= state.pauses.in_window ? UpdateRestart::now : UpdateRestart::not_now;
}

}  // namespace kavru
