/*
 * Drives HangWatch, which decides what to do while a web page does not answer. A report of no
 * answer arms a timer, the timer raises a question, and the choice either waits for another round
 * or ends the web process; a report that the page answers again calls it off. Each event returns
 * the actions to carry out, and the phase kept between events lets repeated or late ones do
 * nothing.
 */
#include "policy/hang_policy.h"

#include <gtest/gtest.h>

namespace kavru::hang {
namespace {

// Brings a watch to the asking phase, where on_choice has an effect. The report has to come before
// the timer, since a timer on a responsive page asks nothing.
HangWatch asking() {
  HangWatch watch;
  watch.on_responsiveness(false);
  watch.on_timer();
  return watch;
}

TEST(HangWatch, KeysGoToTheMenuFirstOnlyWhileThePageDoesNotAnswer) {
  HangWatch watch;
  EXPECT_FALSE(watch.keys_to_menu_first());
  watch.on_responsiveness(false);
  EXPECT_TRUE(watch.keys_to_menu_first());
  watch.on_timer();
  EXPECT_TRUE(watch.keys_to_menu_first());
  watch.on_responsiveness(true);
  EXPECT_FALSE(watch.keys_to_menu_first());
}

TEST(HangWatch, AsksOnlyAfterTheTimerOfAnUnansweredPage) {
  HangWatch watch;
  Actions unanswered = watch.on_responsiveness(false);
  EXPECT_EQ(unanswered.arm_timer, kAskAfter);
  EXPECT_FALSE(unanswered.show_question);
  // A second report of the same hang does not restart the count.
  EXPECT_FALSE(watch.on_responsiveness(false).arm_timer);
  Actions due = watch.on_timer();
  EXPECT_TRUE(due.show_question);
  EXPECT_EQ(watch.phase(), Phase::asking);
  EXPECT_FALSE(watch.on_timer().show_question);
}

TEST(HangWatch, APageThatRecoversInTimeIsNeverAskedAbout) {
  HangWatch watch;
  watch.on_responsiveness(false);
  Actions recovered = watch.on_responsiveness(true);
  EXPECT_TRUE(recovered.cancel_timer);
  EXPECT_FALSE(recovered.close_question);
  // A timer that fired all the same asks nothing.
  EXPECT_FALSE(watch.on_timer().show_question);
  EXPECT_EQ(watch.phase(), Phase::responsive);
}

TEST(HangWatch, RecoveryClosesTheQuestion) {
  HangWatch watch = asking();
  Actions recovered = watch.on_responsiveness(true);
  EXPECT_TRUE(recovered.close_question);
  EXPECT_FALSE(recovered.end_web_process);
  // The question is gone, so a choice that arrives late must not end the process of a page that
  // works again.
  EXPECT_FALSE(watch.on_choice(Choice::reload).end_web_process);
}

TEST(HangWatch, WaitClosesTheQuestionAndAsksAgainLater) {
  HangWatch watch = asking();
  Actions wait = watch.on_choice(Choice::wait);
  EXPECT_TRUE(wait.close_question);
  EXPECT_EQ(wait.arm_timer, kAskAfter);
  EXPECT_FALSE(wait.end_web_process);
  EXPECT_TRUE(watch.keys_to_menu_first());
  EXPECT_TRUE(watch.on_timer().show_question);
}

TEST(HangWatch, ReloadEndsTheWebProcessOnce) {
  HangWatch watch = asking();
  Actions reload = watch.on_choice(Choice::reload);
  EXPECT_TRUE(reload.close_question);
  EXPECT_TRUE(reload.end_web_process);
  EXPECT_TRUE(reload.cancel_timer);
  EXPECT_FALSE(reload.arm_timer);
  EXPECT_FALSE(watch.keys_to_menu_first());
  EXPECT_FALSE(watch.on_choice(Choice::reload).end_web_process);
  // The fresh process hanging again starts a new count.
  EXPECT_EQ(watch.on_responsiveness(false).arm_timer, kAskAfter);
}

}  // namespace
}  // namespace kavru::hang
