// The run's last failures the diagnostics page shows: warnings only, the
// newest first, and never more than a screen's worth.
#include "bridge/groups/recent_errors.h"

#include <gtest/gtest.h>

#include <string>

namespace kavru {
namespace {

// Entries of mixed kinds go into RecentErrors with a made-up time, and newest_first hands back the
// ones it kept. The kinds that are no warning are dropped on the way in, and past kKept entries
// the oldest give way.
TEST(RecentErrors, KeepsTheLastWarningsTheNewestFirst) {
  RecentErrors errors;
  errors.add(journal::started("0.1.0", {}), 1);
  errors.add(journal::print_failed("raw", "receipt", "out of paper"), 2);
  errors.add(journal::device_back("scanner"), 3);
  errors.add(journal::device_gone("scanner", "unplugged"), 4);
  const auto kept = errors.newest_first();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].event, "device-gone");
  EXPECT_EQ(kept[0].unix_ms, 4);
  EXPECT_EQ(kept[0].message, journal::device_gone("scanner", "unplugged").message);
  EXPECT_EQ(kept[1].event, "print-failed");
  EXPECT_EQ(kept[1].unix_ms, 2);
}

TEST(RecentErrors, TheOldestGoesPastTheBound) {
  RecentErrors errors;
  // Five more than fit, with the loop index as the time: times 0 to kKept + 4 go in, so 0 to 4
  // must fall out.
  const std::size_t written = RecentErrors::kKept + 5;
  for (std::size_t i = 0; i < written; ++i) {
    errors.add(journal::drawer_failed("receipt", std::to_string(i)), static_cast<std::int64_t>(i));
  }
  const auto kept = errors.newest_first();
  ASSERT_EQ(kept.size(), RecentErrors::kKept);
  EXPECT_EQ(kept.front().unix_ms, static_cast<std::int64_t>(written - 1));
  // The last one kept has time written - kKept, which is 5 whatever kKept is.
  EXPECT_EQ(kept.back().unix_ms, static_cast<std::int64_t>(written - RecentErrors::kKept));
}

}  // namespace
}  // namespace kavru
