/*
 * Feeds touch sequences to FirstFingerOnly and compares the route of each event. The first finger
 * down reaches the view up to its end or cancel, and fingers that land meanwhile are held back.
 * The filter remembers fingers between events, so the steps of a sequence must run in order on one
 * object.
 */
#include "policy/first_finger_only.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavru::touch {
namespace {

struct Step {
  std::uintptr_t finger;
  Phase phase;
  Route expected;
};

constexpr auto view = Route::to_view;
constexpr auto held = Route::held_back;

TEST(FirstFingerOnly, OnlyTheFirstFingerDownReachesTheView) {
  const std::vector<Step> steps = {
      {1, Phase::begin, view},
      {1, Phase::update, view},
      {2, Phase::begin, held},
      {2, Phase::update, held},
      {1, Phase::update, view},
      {3, Phase::begin, held},
      {1, Phase::end, view},
      // The first finger lifted: the others stay held until they lift too.
      {2, Phase::update, held},
      {2, Phase::end, held},
      {3, Phase::cancel, held},
      // A new touch is a first finger again.
      {4, Phase::begin, view},
      {4, Phase::end, view},
  };
  FirstFingerOnly filter;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(filter.on_touch(steps[i].finger, steps[i].phase), steps[i].expected) << "step " << i;
  }
}

TEST(FirstFingerOnly, AFingerHeldBackIsNotLetThroughWhenItLandsAgain) {
  FirstFingerOnly filter;
  EXPECT_EQ(filter.on_touch(1, Phase::begin), view);
  EXPECT_EQ(filter.on_touch(2, Phase::begin), held);
  EXPECT_EQ(filter.on_touch(1, Phase::cancel), view);
  // Finger 1 is gone and 2 is the only one down, but it stays marked as held until it ends; after
  // that its next begin counts as a first finger.
  EXPECT_EQ(filter.on_touch(2, Phase::begin), held) << "a repeated begin of a held finger";
  EXPECT_EQ(filter.on_touch(2, Phase::end), held);
  EXPECT_EQ(filter.on_touch(2, Phase::begin), view);
}

}  // namespace
}  // namespace kavru::touch
