/*
 * Checks what happens when the web process keeps ending: the page is reloaded at first, and a
 * crash page takes over once it ends too often. The watch is driven by three kinds of event,
 * namely process ends, timer firings and navigations, and it answers with actions for the window
 * to carry out. Each case in the table is a sequence of events played into a new watch, with only
 * the outcome of the last step compared. Times are passed in as arguments, so no test waits.
 */
#include "policy/crash_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavru::crash {
namespace {

constexpr const char* kCrashPage = "kavru://localhost/crashed.html";
constexpr const char* kStart = "https://pos.example/";
constexpr const char* kSale = "https://pos.example/sale";

// Turns a table's seconds into a time point, counted from the clock's epoch.
Clock::time_point at(int seconds) { return Clock::time_point{} + std::chrono::seconds(seconds); }

enum class Event {
  ended,             // the web process ended while the sale page was shown
  timer,             // the retry timer fired
  crash_page_loads,  // a navigation to the crash page (the window's, or its button)
  other_navigation,  // a navigation anywhere else
};

// A single word for what the watch's answer amounts to, so that a case can name one result instead
// of a set of action fields.
enum class Outcome { reload, crash_page, try_again, nothing };

struct Step {
  Event event;
  int at_seconds;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  Outcome last;  // what the last step leads to
};

// The order of the tests matters: the most specific action decides the outcome. A load must be of
// the sale page, the only ordinary address that run passes in. If no action is set, a navigation
// must also have been allowed, so a blocked navigation cannot pass as "nothing".
Outcome outcome_of(const Actions& actions, NavigationVerdict verdict) {
  if (actions.show_crash_page) return Outcome::crash_page;
  if (actions.load) {
    EXPECT_EQ(*actions.load, kSale);
    return Outcome::try_again;
  }
  if (actions.reload) return Outcome::reload;
  EXPECT_EQ(verdict, NavigationVerdict::allow);
  return Outcome::nothing;
}

Outcome run(CrashWatch& watch, Step step) {
  switch (step.event) {
    case Event::ended:
      // A process end has no navigation verdict. The empty braces give the enumeration's zero
      // value, which outcome_of accepts as allow when there are no actions.
      return outcome_of(watch.on_process_ended(at(step.at_seconds), kSale), {});
    case Event::timer:
      return outcome_of(watch.on_timer(at(step.at_seconds)), {});
    case Event::crash_page_loads: {
      auto [verdict, actions] = watch.on_navigation(at(step.at_seconds), kCrashPage);
      return outcome_of(actions, verdict);
    }
    case Event::other_navigation: {
      auto [verdict, actions] = watch.on_navigation(at(step.at_seconds), kSale);
      return outcome_of(actions, verdict);
    }
  }
  return Outcome::nothing;
}

using enum Event;

// Three ends count as a loop when the first and third are less than 60 seconds apart: 0, 30, 59
// shows the crash page, while 0, 30, 60 reloads. After a retry the count works from the retry
// itself: tried at 32, an end at 33 goes back to the crash page at once, and an end at 92, a full
// minute later, is reloaded.
const Case kCases[] = {
    {"one end reloads", {{ended, 0}}, Outcome::reload},
    {"two ends within a minute reload", {{ended, 0}, {ended, 5}}, Outcome::reload},
    {"the third end within a minute shows the crash page",
     {{ended, 0}, {ended, 1}, {ended, 2}},
     Outcome::crash_page},
    {"the third end just inside the minute",
     {{ended, 0}, {ended, 30}, {ended, 59}},
     Outcome::crash_page},
    {"three ends over a whole minute reload",
     {{ended, 0}, {ended, 30}, {ended, 60}},
     Outcome::reload},
    {"ends of an hour ago do not count",
     {{ended, 0}, {ended, 1}, {ended, 3600}, {ended, 3601}},
     Outcome::reload},
    {"the window's own load of the crash page passes",
     {{ended, 0}, {ended, 1}, {ended, 2}, {crash_page_loads, 3}},
     Outcome::nothing},
    {"the crash page's button tries the page again",
     {{ended, 0}, {ended, 1}, {ended, 2}, {crash_page_loads, 3}, {crash_page_loads, 10}},
     Outcome::try_again},
    {"the crash page tries the page again by itself",
     {{ended, 0}, {ended, 1}, {ended, 2}, {crash_page_loads, 3}, {timer, 32}},
     Outcome::try_again},
    {"a timer after the button tries nothing more",
     {{ended, 0},
      {ended, 1},
      {ended, 2},
      {crash_page_loads, 3},
      {crash_page_loads, 10},
      {timer, 32}},
     Outcome::nothing},
    {"a timer with no crash page does nothing", {{ended, 0}, {timer, 30}}, Outcome::nothing},
    {"a page tried again that ends soon after is back on the crash page",
     {{ended, 0}, {ended, 1}, {ended, 2}, {timer, 32}, {ended, 33}},
     Outcome::crash_page},
    {"a page tried again that ran for a minute is reloaded once more",
     {{ended, 0}, {ended, 1}, {ended, 2}, {timer, 32}, {ended, 92}},
     Outcome::reload},
    {"the crash page's own end brings it back",
     {{ended, 0}, {ended, 1}, {ended, 2}, {crash_page_loads, 3}, {ended, 10}},
     Outcome::crash_page},
    {"and its reload after that is the window's own",
     {{ended, 0},
      {ended, 1},
      {ended, 2},
      {crash_page_loads, 3},
      {ended, 10},
      {crash_page_loads, 11}},
     Outcome::nothing},
    {"a crash page that keeps ending waits for the timer",
     {{ended, 0}, {ended, 1}, {ended, 2}, {ended, 3}, {ended, 4}, {ended, 5}},
     Outcome::nothing},
    {"which still tries the page again",
     {{ended, 0}, {ended, 1}, {ended, 2}, {ended, 3}, {ended, 4}, {ended, 5}, {timer, 32}},
     Outcome::try_again},
    {"the crash page is any other navigation's business before a loop",
     {{ended, 0}, {crash_page_loads, 1}},
     Outcome::nothing},
    {"other navigations pass while the crash page stands",
     {{ended, 0}, {ended, 1}, {ended, 2}, {crash_page_loads, 3}, {other_navigation, 4}},
     Outcome::nothing},
};

TEST(CrashWatch, Cases) {
  for (const Case& c : kCases) {
    // The expectations inside outcome_of do not know the case, so the trace adds its name to their
    // failures.
    SCOPED_TRACE(c.name);
    // The watch carries its history of ends and its phase, so every case needs a new one.
    CrashWatch watch(kCrashPage, kStart);
    Outcome last = Outcome::nothing;
    for (const Step& step : c.steps) last = run(watch, step);
    EXPECT_EQ(last, c.last);
  }
}

TEST(CrashWatch, TheCrashPageArmsTheRetryTimerAndTheButtonCancelsIt) {
  CrashWatch watch(kCrashPage, kStart);
  watch.on_process_ended(at(0), kSale);
  watch.on_process_ended(at(1), kSale);
  Actions shown = watch.on_process_ended(at(2), kSale);
  EXPECT_EQ(shown.arm_timer, kRetryAfter);
  EXPECT_FALSE(shown.reload);
  EXPECT_EQ(watch.phase(), Phase::showing_crash_page);
  // The first navigation to the crash page is the window loading it, and it passes. The next one
  // to the same address is taken as the button, so leaving this line out would change the meaning
  // of the one below.
  watch.on_navigation(at(3), kCrashPage);
  auto [verdict, pressed] = watch.on_navigation(at(4), kCrashPage);
  // The navigation itself is not allowed through; the sale page is loaded in its place.
  EXPECT_EQ(verdict, NavigationVerdict::replace_with_page);
  EXPECT_TRUE(pressed.cancel_timer);
  EXPECT_EQ(pressed.load, kSale);
  EXPECT_EQ(watch.phase(), Phase::reloading);
}

TEST(CrashWatch, TriesTheStartAddressWhenNoPageWasKnown) {
  CrashWatch watch(kCrashPage, kStart);
  // The ends report an empty address, so there is no page to go back to and the start address is
  // used.
  for (int second : {0, 1, 2}) watch.on_process_ended(at(second), "");
  EXPECT_EQ(watch.on_timer(at(40)).load, kStart);
}

TEST(CrashWatch, TheCrashPageIsNeverTheAddressTriedAgain) {
  CrashWatch watch(kCrashPage, kStart);
  for (int second : {0, 1, 2}) watch.on_process_ended(at(second), kSale);
  watch.on_navigation(at(3), kCrashPage);
  // The crash page's own process ends here, and its address arrives with a query added. It must
  // still be recognised, or it would replace the sale page as the address to try again.
  watch.on_process_ended(at(4), std::string(kCrashPage) + "?again");
  EXPECT_EQ(watch.on_timer(at(40)).load, kSale);
}

}  // namespace
}  // namespace kavru::crash
