#include "shell/window_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kavru {
namespace {

constexpr const char* kBadLabel =
    "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.";

// The refusal message, or nullopt for success.
std::optional<std::string> refusal(const Result<void>& result) {
  if (result) return std::nullopt;
  return result.error().message;
}

TEST(WindowLabels, AcceptedAndRefusedCharacters) {
  for (const char* label : {"main", "Main-2", "a/b:c_d", "0"}) {
    EXPECT_EQ(refusal(check_label_characters(label)), std::nullopt) << label;
  }
  for (const char* label : {"with space", "dot.ted", "ümlaut", "semi;colon", "tab\t"}) {
    EXPECT_EQ(refusal(check_label_characters(label)), std::optional<std::string>(kBadLabel))
        << label;
  }
}

TEST(WindowRegistry, SecondWindowOrWebviewUnderALiveLabelIsRefused) {
  WindowRegistry registry;
  EXPECT_EQ(refusal(registry.reserve(WindowRegistry::Kind::window, "main")), std::nullopt);
  EXPECT_EQ(refusal(registry.reserve(WindowRegistry::Kind::webview, "main")), std::nullopt);
  EXPECT_EQ(refusal(registry.reserve(WindowRegistry::Kind::window, "main")),
            std::optional<std::string>("a window with label `main` already exists"));
  EXPECT_EQ(refusal(registry.reserve(WindowRegistry::Kind::webview, "main")),
            std::optional<std::string>("a webview with label `main` already exists"));
  EXPECT_EQ(registry.live_windows(), 1u);
}

TEST(WindowRegistry, ReleasedLabelCanBeUsedAgain) {
  WindowRegistry registry;
  ASSERT_EQ(refusal(registry.reserve(WindowRegistry::Kind::window, "main")), std::nullopt);
  registry.release(WindowRegistry::Kind::window, "main");
  EXPECT_FALSE(registry.contains(WindowRegistry::Kind::window, "main"));
  EXPECT_EQ(registry.live_windows(), 0u);
  EXPECT_EQ(refusal(registry.reserve(WindowRegistry::Kind::window, "main")), std::nullopt);
}

TEST(WindowRegistry, MalformedLabelIsRefusedBeforeItIsReserved) {
  WindowRegistry registry;
  EXPECT_EQ(refusal(registry.reserve(WindowRegistry::Kind::window, "bad label")),
            std::optional<std::string>(kBadLabel));
  EXPECT_FALSE(registry.contains(WindowRegistry::Kind::window, "bad label"));
}

TEST(WindowRegistry, ConcurrentReservationsOfOneLabelGiveItToOne) {
  WindowRegistry registry;
  std::vector<std::thread> threads;
  std::vector<int> won(8, 0);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back(
        [&, i] { won[i] = registry.reserve(WindowRegistry::Kind::window, "main").ok() ? 1 : 0; });
  }
  for (auto& thread : threads) thread.join();
  int winners = 0;
  for (int w : won) winners += w;
  EXPECT_EQ(winners, 1);
}

}  // namespace
}  // namespace kavru
