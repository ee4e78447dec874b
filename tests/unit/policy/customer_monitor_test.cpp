/*
 * Runs choose_monitor over a table of monitor layouts. The function returns the index of the
 * largest monitor other than the cashier's, or nullopt when no usable one is left. A single test
 * body compares that index with the one its row expects.
 */
#include "policy/customer_monitor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kavru::customer {
namespace {

struct Case {
  std::string name;
  std::vector<MonitorArea> monitors;
  // An index into monitors. With nullopt, index 0 counts as the cashier's; an index past the end
  // excludes nothing, so 7 with two monitors gives 0, the larger.
  std::optional<std::size_t> main_monitor;
  std::optional<std::size_t> expected;
};

class ChooseMonitor : public testing::TestWithParam<Case> {};

TEST_P(ChooseMonitor, TakesTheLargestOtherMonitor) {
  const Case& c = GetParam();
  EXPECT_EQ(choose_monitor(c.monitors, c.main_monitor), c.expected);
}

constexpr MonitorArea kFullHd{0, 0, 1920, 1080};
constexpr MonitorArea kRightSmall{1920, 0, 1024, 768};
constexpr MonitorArea kRightLarge{1920, 0, 2560, 1440};
// The same size as kRightSmall, so list order alone settles the tie: of indexes 1 and 2, 1 wins.
constexpr MonitorArea kFarRightSmall{4480, 0, 1024, 768};
constexpr MonitorArea kOff{0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Monitors, ChooseMonitor,
    testing::Values(
        Case{"NoMonitorAtAll", {}, std::nullopt, std::nullopt},
        Case{"OnlyTheCashiers", {kFullHd}, 0, std::nullopt},
        Case{"TheOtherOfTwo", {kFullHd, kRightSmall}, 0, 1},
        Case{"TheOtherOfTwoWhenTheCashierIsSecond", {kFullHd, kRightSmall}, 1, 0},
        Case{"TheLargestOfSeveral", {kFullHd, kRightSmall, kRightLarge}, 0, 2},
        Case{"TheFirstOfEqualOnes", {kFullHd, kRightSmall, kFarRightSmall}, 0, 1},
        // The cashier's monitor is not taken even when it is the largest.
        Case{"NeverTheCashiersEvenIfLargest", {kRightSmall, kRightLarge}, 1, 0},
        Case{"UnknownMainMeansTheFirstIsTheCashiers", {kFullHd, kRightSmall}, std::nullopt, 1},
        Case{"AnOutputWithNoArea", {kFullHd, kOff}, 0, std::nullopt},
        Case{"AMainIndexPastTheList", {kFullHd, kRightSmall}, 7, 0}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace kavru::customer
