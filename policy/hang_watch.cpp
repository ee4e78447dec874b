#include "policy/hang_watch.h"

#include <algorithm>
#include <utility>

namespace kavru::hang {

Actions HangWatch::on_responsiveness(bool responsive, std::chrono::seconds unanswered_for) {
  Actions actions;
  if (responsive) {
    if (phase_ == Phase::responsive) return actions;
    actions.cancel_timer = true;
    actions.close_question = phase_ == Phase::asking;
    phase_ = Phase::responsive;
    return actions;
  }
  if (phase_ != Phase::responsive) return actions;
  phase_ = Phase::unresponsive;
  actions.arm_timer = std::max(kAskAfter - unanswered_for, std::chrono::seconds{0});
  return actions;
}

Actions HangWatch::on_timer() {
  Actions actions;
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

ProbeActions HangProbe::on_visibility(Visibility visibility) {
  ProbeActions actions;
  const bool shown = visibility == Visibility::shown;
  if (shown == shown_) return actions;
  shown_ = shown;
  if (!shown) {
    // An answer still due is taken when it comes; nothing is asked meanwhile.
    actions.cancel_timer = true;
    return actions;
  }
  // A question still out when the window was hidden is timed afresh.
  actions.arm_timer = awaiting_answer_ ? kProbeAnswerWithin : kProbeEvery;
  return actions;
}

ProbeActions HangProbe::on_timer() {
  ProbeActions actions;
  if (!shown_) return actions;
  if (awaiting_answer_) {
    // Nothing more is asked until the answer comes: a page that does not
    // answer one question would not answer the next either.
    if (!reported_unanswered_) {
      reported_unanswered_ = true;
      actions.responsive = false;
    }
    return actions;
  }
  awaiting_answer_ = true;
  actions.send = true;
  actions.arm_timer = kProbeAnswerWithin;
  return actions;
}

ProbeActions HangProbe::on_answer() {
  ProbeActions actions;
  if (!awaiting_answer_) return actions;
  awaiting_answer_ = false;
  if (std::exchange(reported_unanswered_, false)) actions.responsive = true;
  if (shown_) {
    actions.arm_timer = kProbeEvery;
  } else {
    actions.cancel_timer = true;
  }
  return actions;
}

}  // namespace kavru::hang
