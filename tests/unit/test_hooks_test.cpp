#include "config/test_hooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "config/app_config.h"
#include "config/capability_table.h"

namespace kavru {
namespace {

constexpr const char* kLoopback = "http://127.0.0.1:1/";

// The program reads its configuration once per process, so each case runs in
// a process of its own that installs the hooks first, as a test program does.
class TestHooksSeam : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

bool program_reads_installed_hooks() {
  TestHooks hooks;
  hooks.pos_url = kLoopback;
  hooks.adjust_config = [](AppConfig& config) { config.windows.at(0).title = "hooked"; };
  hooks.add_grants = [](CapabilityTable& table) { table.allowed["plugin:test|hooked"] = {}; };
  install_test_hooks(std::move(hooks));
  const WindowConfig& main = app_config().windows.at(0);
  return std::string(pos_url()) == kLoopback && main.url.value == kLoopback &&
         main.title == "hooked" &&
         build_capability_table().allowed.count("plugin:test|hooked") == 1;
}

TEST_F(TestHooksSeam, TheProgramReadsTheHooksItsMainInstalled) {
  EXPECT_EXIT(std::exit(program_reads_installed_hooks() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(TestHooksSeam, HooksInstalledAfterTheProgramReadThemEndTheProcess) {
  EXPECT_DEATH(
      {
        (void)pos_url();
        install_test_hooks({});
      },
      "test hooks installed after the program read them");
}

TEST(TestHooks, WithoutInstallationEveryHookIsEmpty) {
  const TestHooks& hooks = test_hooks();
  EXPECT_TRUE(hooks.pos_url.empty());
  EXPECT_FALSE(hooks.adjust_config);
  EXPECT_FALSE(hooks.add_grants);
  EXPECT_FALSE(hooks.observer);
}

}  // namespace
}  // namespace kavru
