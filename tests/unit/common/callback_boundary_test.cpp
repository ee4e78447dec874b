/*
 * Runs callables through at_boundary and checks both what comes back and what is written to
 * stderr. A normal result passes through silently; an exception becomes one reported line plus the
 * failure callable's answer, or a default value if none is given. Stderr is captured around each
 * call.
 */
#include "common/callback_boundary.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kavru {
namespace {

TEST(CallbackBoundary, PassesTheResultThrough) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(at_boundary("here", [] { return 7; }), 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

struct ThrowCase {
  const char* name;
  // A plain function pointer is enough because the throwing lambdas capture nothing.
  void (*thrower)();
  std::string line;
};

// Whatever is thrown, the callback gives its failure answer and stderr gets
// one printable line.
TEST(CallbackBoundary, AnyExceptionBecomesTheFailureAnswerAndOneLine) {
  // In the first case the quotes gain backslashes, and the newline and the 0xFF byte become \x0a
  // and \xff, leaving only the final newline unescaped.
  const ThrowCase cases[] = {
      {"standard", [] { throw std::runtime_error("bad \"text\"\n\xFF"); },
       "Kavru: unexpected exception in the channel: bad \\\"text\\\"\\x0a\\xff\n"},
      {"other", [] { throw 42; },
       "Kavru: unexpected exception in the channel: an exception of unknown type\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    bool answered = false;
    const int result = at_boundary(
        "the channel",
        [&]() -> int {
          c.thrower();
          // Never reached, but it differs from the failure answer 2, so the result shows which
          // callable supplied it.
          return 1;
        },
        [&] {
          answered = true;
          return 2;
        });
    EXPECT_EQ(result, 2) << c.name;
    EXPECT_TRUE(answered) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.name;
  }
}

TEST(CallbackBoundary, AThrowingFailureAnswerIsReportedToo) {
  testing::internal::CaptureStderr();
  at_boundary(
      "signal", [] { throw std::runtime_error("first"); },
      [] { throw std::runtime_error("second"); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Kavru: unexpected exception in signal: first\n"
            "Kavru: unexpected exception in signal: second\n");
}

TEST(CallbackBoundary, WithoutAFailureAnswerGivesTheDefaultValue) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(at_boundary("signal", []() -> int { throw std::runtime_error("x"); }), 0);
  // Ends the capture and drops the text; googletest allows only one stderr capture at a time.
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace kavru
