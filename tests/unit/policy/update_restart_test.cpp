#include "policy/update_restart.h"

#include <gtest/gtest.h>

#include <utility>

namespace kavru {
namespace {

using std::chrono::seconds;

constexpr QuietWindow kNight{3 * 60, 5 * 60};      // 03:00 to 05:00
constexpr QuietWindow kOverMidnight{23 * 60, 60};  // 23:00 to 01:00

TEST(UpdateRestart, NeverInTheMiddleOfASale) {
  struct Case {
    bool replaced;
    std::optional<bool> sale_open;
    seconds since_input;
    int minute;
    std::optional<QuietWindow> window;
    UpdateRestart expected;
  } cases[] = {
      // No update: nothing to restart for.
      {false, false, seconds(3600), 4 * 60, kNight, UpdateRestart::not_now},
      // A sale is open: never, not even in the quiet window after an hour.
      {true, true, seconds(3600), 4 * 60, kNight, UpdateRestart::not_now},
      // No sale open, a minute without input.
      {true, false, seconds(60), 12 * 60, std::nullopt, UpdateRestart::now},
      {true, false, seconds(59), 12 * 60, std::nullopt, UpdateRestart::not_now},
      // A page that never says waits for the window and five quiet minutes.
      {true, std::nullopt, seconds(3600), 12 * 60, kNight, UpdateRestart::not_now},
      {true, std::nullopt, seconds(300), 4 * 60, kNight, UpdateRestart::now},
      {true, std::nullopt, seconds(299), 4 * 60, kNight, UpdateRestart::not_now},
      {true, std::nullopt, seconds(300), 5 * 60, kNight, UpdateRestart::not_now},
      {true, std::nullopt, seconds(300), 3 * 60, kNight, UpdateRestart::now},
      {true, std::nullopt, seconds(3600), 4 * 60, std::nullopt, UpdateRestart::not_now},
      // A window over midnight.
      {true, std::nullopt, seconds(300), 23 * 60 + 30, kOverMidnight, UpdateRestart::now},
      {true, std::nullopt, seconds(300), 30, kOverMidnight, UpdateRestart::now},
      {true, std::nullopt, seconds(300), 60, kOverMidnight, UpdateRestart::not_now},
      {true, std::nullopt, seconds(300), 12 * 60, kOverMidnight, UpdateRestart::not_now},
      // An empty window is never open.
      {true, std::nullopt, seconds(3600), 0, QuietWindow{0, 0}, UpdateRestart::not_now},
  };
  for (const auto& c : cases) {
    UpdateState state;
    state.replaced = c.replaced;
    state.since_replaced = UpdatePauses{}.settled;
    state.sale_open = c.sale_open;
    state.since_input = c.since_input;
    state.minute_of_day = c.minute;
    state.quiet_window = c.window;
    EXPECT_EQ(update_restart(state), c.expected)
        << c.replaced << " " << (c.sale_open ? int(*c.sale_open) : -1) << " "
        << c.since_input.count() << " " << c.minute;
  }
}

// A package manager that is still replacing files (the engine's package after
// the program's) holds the restart back, however quiet the till.
TEST(UpdateRestart, WaitsForTheUpdateToSettle) {
  UpdateState state;
  state.replaced = true;
  state.sale_open = false;
  state.since_input = seconds(3600);
  for (auto [since, expected] :
       {std::pair{seconds(0), UpdateRestart::not_now},
        std::pair{UpdatePauses{}.settled - seconds(1), UpdateRestart::not_now},
        std::pair{UpdatePauses{}.settled, UpdateRestart::now}}) {
    state.since_replaced = since;
    EXPECT_EQ(update_restart(state), expected) << since.count();
  }
}

TEST(QuietWindow, ReadsTwoTimesOfDay) {
  auto night = parse_quiet_window("03:00-05:30");
  ASSERT_TRUE(night);
  EXPECT_EQ(night->start_minute, 180);
  EXPECT_EQ(night->end_minute, 330);
  auto over_midnight = parse_quiet_window("23:45-00:15");
  ASSERT_TRUE(over_midnight);
  EXPECT_EQ(over_midnight->start_minute, 23 * 60 + 45);
  EXPECT_EQ(over_midnight->end_minute, 15);
  for (const char* wrong : {"", "03:00", "3:00-5:00", "03:00-05:00 ", "24:00-01:00", "03:60-04:00",
                            "03:00-03:00", "03:00_05:00", "03:00--05:00", "０3:00-05:00"}) {
    EXPECT_FALSE(parse_quiet_window(wrong)) << wrong;
  }
}

}  // namespace
}  // namespace kavru
