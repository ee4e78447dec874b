#include "printing/drawer_limit.h"

#include <gtest/gtest.h>

namespace kavru::printing {
namespace {

using std::chrono::milliseconds;

TEST(DrawerLimit, OneOpenPerSecond) {
  DrawerLimit limit;
  const auto start = DrawerLimit::Clock::time_point{} + std::chrono::hours(1);
  struct Step {
    int at_ms;
    bool opens;
  } steps[] = {
      {0, true},
      {1, false},
      {999, false},
      {1000, true},
      // A refused open does not push the next allowed one back.
      {1500, false},
      {2000, true},
      {5000, true},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(limit.try_open(start + milliseconds(step.at_ms)), step.opens) << step.at_ms;
  }
}

}  // namespace
}  // namespace kavru::printing
