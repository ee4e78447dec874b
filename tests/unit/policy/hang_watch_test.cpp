/*
 * Covers two parts that find and handle a hang. HangProbe sends questions to the page while its
 * window is shown and reports whether the page answers; HangWatch takes reports of that kind and
 * decides when to show a question and when to end the web process. The watch is tested call by
 * call, the probe through a table of event sequences, each on a fresh probe. Both use
 * kProbeAnswerWithin: it is the probe's limit for an answer, and so the age of a hang when it is
 * reported.
 */
#include "policy/hang_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavru::hang {
namespace {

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
  EXPECT_FALSE(watch.on_choice(Choice::reload).end_web_process);
}

TEST(HangWatch, WaitClosesTheQuestionAndAsksAgainLater) {
  HangWatch watch = asking();
  Actions wait = watch.on_choice(Choice::wait);
  EXPECT_TRUE(wait.close_question);
  EXPECT_EQ(wait.arm_timer, kAskAfter);
  EXPECT_FALSE(wait.end_web_process);
  // Choosing to wait does not make the page answer, so keys keep going to the menu first.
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

TEST(HangWatch, AHangFoundByTheProbeIsAskedAboutTenSecondsAfterItBegan) {
  HangWatch watch;
  // The second argument is how long the page has already been silent. It is taken off the wait, so
  // the question comes kAskAfter after the hang began and not after it was noticed.
  EXPECT_EQ(watch.on_responsiveness(false, kProbeAnswerWithin).arm_timer,
            kAskAfter - kProbeAnswerWithin);
  // The hang has to end first, because a second report of the same hang arms no timer. The next
  // one is already 60 seconds old, more than kAskAfter, and the remaining wait is held at 0.
  watch.on_responsiveness(true);
  // However long, never a timer in the past.
  EXPECT_EQ(watch.on_responsiveness(false, std::chrono::seconds(60)).arm_timer,
            std::chrono::seconds(0));
}

enum class ProbeEvent { shown, hidden, timer, answer };

ProbeActions arms(std::chrono::seconds delay) {
  ProbeActions actions;
  actions.arm_timer = delay;
  return actions;
}

// One timer serves both waits: after a question it measures the time for the answer, after an
// answer the pause before the next question.
ProbeActions asks() {
  ProbeActions actions = arms(kProbeAnswerWithin);
  actions.send = true;
  return actions;
}

ProbeActions cancels() {
  ProbeActions actions;
  actions.cancel_timer = true;
  return actions;
}

// Adds a report to other expected actions, as a late answer both ends the hang and arms the next
// question: tells(true, arms(kProbeEvery)).
ProbeActions tells(bool responsive, ProbeActions actions = {}) {
  actions.responsive = responsive;
  return actions;
}

struct ProbeStep {
  // Not explicit, so that a table row can write {timer}; the default then expects the event to
  // lead to nothing at all.
  ProbeStep(ProbeEvent on, ProbeActions leads_to = {}) : event(on), expected(leads_to) {}
  ProbeEvent event;
  ProbeActions expected;  // what the step must lead to
};

struct ProbeCase {
  const char* name;
  std::vector<ProbeStep> steps;
};

ProbeActions run(HangProbe& probe, ProbeEvent event) {
  switch (event) {
    case ProbeEvent::shown:
      return probe.on_visibility(Visibility::shown);
    case ProbeEvent::hidden:
      return probe.on_visibility(Visibility::hidden);
    case ProbeEvent::timer:
      return probe.on_timer();
    case ProbeEvent::answer:
      return probe.on_answer();
  }
  return {};
}

using enum ProbeEvent;

// In a shown window the meaning of a timer event depends on whether a question is out: without one
// it sends a question, with one it reports a hang, and after that report it does nothing. Hiding
// cancels the timer but does not forget the question, so showing the window again arms
// kProbeAnswerWithin and not kProbeEvery.
const ProbeCase kProbeCases[] = {
    {"a shown window asks a second later, and again a second after each answer",
     {{shown, arms(kProbeEvery)},
      {timer, asks()},
      {answer, arms(kProbeEvery)},
      {timer, asks()},
      {answer, arms(kProbeEvery)}}},
    {"an unanswered question is a hang, reported once",
     {{shown, arms(kProbeEvery)}, {timer, asks()}, {timer, tells(false)}, {timer}}},
    {"the late answer ends the hang and the questions go on",
     {{shown, arms(kProbeEvery)},
      {timer, asks()},
      {timer, tells(false)},
      {answer, tells(true, arms(kProbeEvery))}}},
    {"a window never shown asks nothing", {{timer}, {answer}, {timer}}},
    {"hiding stops the questions", {{shown, arms(kProbeEvery)}, {hidden, cancels()}, {timer}}},
    {"an answer that comes while hidden asks nothing more",
     {{shown, arms(kProbeEvery)}, {timer, asks()}, {hidden, cancels()}, {answer, cancels()}}},
    {"a question out while hidden is timed afresh once shown",
     {{shown, arms(kProbeEvery)},
      {timer, asks()},
      {hidden, cancels()},
      {shown, arms(kProbeAnswerWithin)},
      {timer, tells(false)}}},
    {"showing an already shown window changes nothing", {{shown, arms(kProbeEvery)}, {shown}}},
    {"an answer nobody waits for changes nothing", {{shown, arms(kProbeEvery)}, {answer}}},
};

TEST(HangProbe, Cases) {
  for (const ProbeCase& c : kProbeCases) {
    SCOPED_TRACE(c.name);
    HangProbe probe;
    int index = 0;
    for (const ProbeStep& step : c.steps) {
      // Counts from 0, so a failure names the case and the position of the step in its row.
      SCOPED_TRACE(index++);
      const ProbeActions actions = run(probe, step.event);
      EXPECT_EQ(actions.send, step.expected.send);
      EXPECT_EQ(actions.arm_timer, step.expected.arm_timer);
      EXPECT_EQ(actions.cancel_timer, step.expected.cancel_timer);
      EXPECT_EQ(actions.responsive, step.expected.responsive);
    }
  }
}

}  // namespace
}  // namespace kavru::hang
