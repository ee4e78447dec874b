/*
 * Checks which pointer events reach the view and which are held back because they belong to the
 * click that activated the window. A press is judged by its time against the last activation, and
 * the verdict is then remembered per pointer, so the follow and end events of that pointer share
 * it. Times are 32-bit milliseconds of the display clock, and the tests pass them in directly.
 */
#include "policy/activation_filter.h"

#include <gtest/gtest.h>

namespace kavru::activation {
namespace {

constexpr Pointer kLeft{Pointer::Kind::button, 1};
constexpr Pointer kRight{Pointer::Kind::button, 3};
constexpr Pointer kFinger{Pointer::Kind::finger, 1};
constexpr auto view = Route::to_view;
constexpr auto held = Route::held_back;

TEST(ActivationFilter, ThePressThatActivatedTheWindowAndItsReleaseAreHeldBack) {
  ActivationFilter filter;
  filter.activated(1000);
  EXPECT_EQ(filter.press(kLeft, 998, true), held);
  EXPECT_EQ(filter.follow(kLeft), held);
  EXPECT_EQ(filter.end(kLeft), held);
  // The next click is the cashier's.
  EXPECT_EQ(filter.press(kLeft, 1500, true), view);
  EXPECT_EQ(filter.end(kLeft), view);
}

TEST(ActivationFilter, APressInTheSameMillisecondAsTheActivationIsHeldBack) {
  ActivationFilter filter;
  filter.activated(1000);
  EXPECT_EQ(filter.press(kLeft, 1000, true), held);
}

TEST(ActivationFilter, PressesAfterTheActivationReachTheView) {
  ActivationFilter filter;
  filter.activated(1000);
  EXPECT_EQ(filter.press(kLeft, 1001, true), view);
  EXPECT_EQ(filter.follow(kLeft), view);
  EXPECT_EQ(filter.end(kLeft), view);
}

TEST(ActivationFilter, APressWhileTheWindowIsInactiveReachesTheView) {
  // Nothing may ever activate the window (no window manager, a window that
  // takes no focus): its clicks must still work.
  ActivationFilter filter;
  EXPECT_EQ(filter.press(kLeft, 500, false), view);
  filter.activated(1000);
  // 998 is before the activation at 1000 and would be held back if the last argument were true.
  EXPECT_EQ(filter.press(kLeft, 998, false), view);
  EXPECT_EQ(filter.end(kLeft), view);
}

TEST(ActivationFilter, WithoutAnActivationTimeEveryPressReachesTheView) {
  ActivationFilter filter;
  EXPECT_EQ(filter.press(kLeft, 998, true), view);
  filter.activated(1000);
  filter.activated(std::nullopt);
  EXPECT_EQ(filter.press(kLeft, 998, true), view);
}

TEST(ActivationFilter, APressOfUnknownTimeReachesTheView) {
  ActivationFilter filter;
  filter.activated(1000);
  // Zero stands for an unknown time. Compared as a number it would lie before 1000 and the press
  // would be lost.
  EXPECT_EQ(filter.press(kLeft, 0, true), view);
}

TEST(ActivationFilter, TheDisplayClockWrapsAround) {
  ActivationFilter filter;
  filter.activated(0xFFFFFFF0u);
  EXPECT_EQ(filter.press(kLeft, 0xFFFFFFE0u, true), held);
  EXPECT_EQ(filter.end(kLeft), held);
  // 5 is the smaller number but the later time: counted across the wrap it comes 21 ms after
  // 0xFFFFFFF0. The press at 0xFFFFFFE0 was 16 ms before it.
  EXPECT_EQ(filter.press(kLeft, 5, true), view);
}

TEST(ActivationFilter, EveryPointerDownBeforeTheActivationIsHeldBackAlone) {
  ActivationFilter filter;
  filter.activated(1000);
  EXPECT_EQ(filter.press(kLeft, 990, true), held);
  EXPECT_EQ(filter.press(kFinger, 995, true), held);
  // Held apart: a button and a finger of the same number are not one pointer.
  EXPECT_EQ(filter.follow(kRight), view);
  EXPECT_EQ(filter.end(kLeft), held);
  // Ending the left button released that pointer alone; the finger, also number 1, stays held
  // until its own end.
  EXPECT_EQ(filter.follow(kFinger), held);
  EXPECT_EQ(filter.press(kRight, 1200, true), view);
  EXPECT_EQ(filter.end(kFinger), held);
  EXPECT_EQ(filter.end(kRight), view);
}

TEST(ActivationFilter, AnEndWithoutItsPressReachesTheView) {
  ActivationFilter filter;
  filter.activated(1000);
  // Only a held press makes later events held, so the activation time plays no part here.
  EXPECT_EQ(filter.end(kLeft), view);
  EXPECT_EQ(filter.follow(kFinger), view);
}

}  // namespace
}  // namespace kavru::activation
