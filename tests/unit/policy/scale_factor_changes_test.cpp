/*
 * Checks how window scale and text resolution combine into one factor, and that
 * ScaleFactorChanges, which remembers the last factor, gives a value only when it differs.
 */
#include "policy/scale_factor_changes.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavru {
namespace {

struct ScaleCase {
  int window_scale;
  int xft_dpi;
  double reported;
};

TEST(WindowScale, WholeScaleTimesTextScaling) {
  // The factor is the window scale times the resolution over kUnscaledXftDpi, which is 96 * 1024:
  // for {2, 120 * 1024} that is 2 * 120 / 96 = 2.5.
  const std::vector<ScaleCase> cases = {
      {1, kUnscaledXftDpi, 1.0},
      {2, kUnscaledXftDpi, 2.0},
      {1, 120 * 1024, 1.25},  // 125 % reported as text scaling
      {1, 144 * 1024, 1.5},
      {2, 120 * 1024, 2.5},
      {1, 0, 1.0},  // no resolution set
      {2, -1, 2.0},
      {0, 120 * 1024, 1.25},  // no scale yet counts as 1
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(reported_scale_factor(c.window_scale, c.xft_dpi), c.reported)
        << c.window_scale << " at " << c.xft_dpi;
  }
}

TEST(WindowScale, OnlyANewFactorIsRaised) {
  ScaleFactorChanges changes(1.0);
  EXPECT_EQ(changes.changed_to(1.0), std::nullopt) << "the starting factor raises nothing";
  EXPECT_EQ(changes.changed_to(1.25), 1.25);
  EXPECT_EQ(changes.changed_to(1.25), std::nullopt);
  // Scale 2 at half the resolution: back to 1.
  EXPECT_EQ(changes.changed_to(reported_scale_factor(2, 48 * 1024)), 1.0);
  EXPECT_EQ(changes.changed_to(reported_scale_factor(1, kUnscaledXftDpi)), std::nullopt)
      << "another pair of inputs with the same product";
}

}  // namespace
}  // namespace kavru
