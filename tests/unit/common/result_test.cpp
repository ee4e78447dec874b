/*
 * Exercises Result as a holder of either a value or an Error, including move-only and void values.
 */
#include "common/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kavru {
namespace {

Result<int> half(int n) {
  // Error and int both convert implicitly to the result, so half(8) holds 4 and half(3) holds the
  // error "odd".
  if (n % 2 != 0) return Error{"odd"};
  return n / 2;
}

TEST(Result, HoldsTheValueOrTheError) {
  Result<int> even = half(8);
  ASSERT_TRUE(even.ok());
  EXPECT_EQ(*even, 4);
  EXPECT_EQ(even.value_or(-1), 4);

  Result<int> odd = half(3);
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error().message, "odd");
  EXPECT_EQ(odd.value_or(-1), -1);
}

TEST(Result, MovesAMoveOnlyValueOut) {
  Result<std::unique_ptr<std::string>> made = std::make_unique<std::string>("made");
  ASSERT_TRUE(made);
  // The result is cast to an rvalue because a unique_ptr can only be moved out, not copied.
  std::unique_ptr<std::string> owned = std::move(made).value();
  EXPECT_EQ(*owned, "made");
}

TEST(Result, VoidResultIsSuccessOrError) {
  Result<void> fine;
  EXPECT_TRUE(fine.ok());
  Result<void> failed = Error{"no"};
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), Error{"no"});
}

}  // namespace
}  // namespace kavru
