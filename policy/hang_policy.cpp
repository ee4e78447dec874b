/*
 * Turns a responsiveness change, the timer and the cashier's choice into a phase step plus the
 * actions to carry out; an event that does not fit the current phase returns empty actions.
 */
#include "policy/hang_policy.h"

namespace kavru::hang {

Actions HangWatch::on_responsiveness(bool responsive) {
  Actions actions;
  if (responsive) {
    if (phase_ == Phase::responsive) return actions;
    actions.cancel_timer = true;
    // Must be read before phase_ is overwritten, since only asking has a question to close.
    actions.close_question = phase_ == Phase::asking;
    phase_ = Phase::responsive;
    return actions;
  }
  if (phase_ != Phase::responsive) return actions;
  phase_ = Phase::unresponsive;
  actions.arm_timer = kAskAfter;
  return actions;
}

Actions HangWatch::on_timer() {
  Actions actions;
  // A timer that fires after the page has answered finds another phase and asks nothing.
  if (phase_ != Phase::unresponsive) return actions;
  phase_ = Phase::asking;
  actions.show_question = true;
  return actions;
}

Actions HangWatch::on_choice(Choice choice) {
  Actions actions;
  if (phase_ != Phase::asking) return actions;
  actions.close_question = true;
  if (choice == Choice::wait) {
    phase_ = Phase::unresponsive;
    actions.arm_timer = kAskAfter;
    return actions;
  }
  // A fresh web process answers; if it hangs too, it is reported anew.
  phase_ = Phase::responsive;
  actions.cancel_timer = true;
  actions.end_web_process = true;
  return actions;
}

}  // namespace kavru::hang
