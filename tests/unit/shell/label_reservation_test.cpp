#include "shell/label_reservation.h"

#include <gtest/gtest.h>

#include <optional>

namespace kavru {
namespace {

bool holds(const WindowRegistry& registry, std::string_view label) {
  return registry.contains(WindowRegistry::Kind::window, label) &&
         registry.contains(WindowRegistry::Kind::webview, label);
}

TEST(LabelReservation, HoldsBothLabelsUntilItGoes) {
  WindowRegistry registry;
  std::optional<LabelReservation> moved;
  {
    auto reserved = LabelReservation::reserve(registry, "main");
    ASSERT_TRUE(reserved.ok());
    EXPECT_TRUE(holds(registry, "main"));
    auto again = LabelReservation::reserve(registry, "main");
    EXPECT_FALSE(again.ok());
    // The moved-from reservation goes first: it must not take the labels along.
    moved.emplace(std::move(*reserved));
  }
  EXPECT_TRUE(holds(registry, "main"));
  moved.reset();
  EXPECT_FALSE(registry.contains(WindowRegistry::Kind::window, "main"));
  EXPECT_FALSE(registry.contains(WindowRegistry::Kind::webview, "main"));
}

TEST(LabelReservation, ATakenWebviewLabelGivesTheWindowLabelBack) {
  WindowRegistry registry;
  ASSERT_TRUE(registry.reserve(WindowRegistry::Kind::webview, "main").ok());
  auto refused = LabelReservation::reserve(registry, "main");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().message.starts_with("failed to create webview: "));
  EXPECT_FALSE(registry.contains(WindowRegistry::Kind::window, "main"));
}

}  // namespace
}  // namespace kavru
