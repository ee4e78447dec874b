#include "shop/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kavru::shop {
namespace {

constexpr const char* kPath = "/etc/kavru-pos/shop.conf";
constexpr FileFacts kRootFolder{0, S_IFDIR | 0755};

TEST(SettingsFile, OnlyAFileOnlyRootCouldHaveWrittenIsTaken) {
  struct Case {
    FileFacts file;
    FileFacts folder;
    const char* refusal;  // nullptr: taken
  } cases[] = {
      {{0, S_IFREG | 0644}, kRootFolder, nullptr},
      {{0, S_IFREG | 0600}, kRootFolder, nullptr},
      {{0, S_IFREG | 0444}, {0, S_IFDIR | 0700}, nullptr},
      {{1000, S_IFREG | 0644},
       kRootFolder,
       "/etc/kavru-pos/shop.conf is owned by uid 1000, not by root"},
      {{0, S_IFREG | 0664}, kRootFolder, "/etc/kavru-pos/shop.conf is writable by its group"},
      {{0, S_IFREG | 0646}, kRootFolder, "/etc/kavru-pos/shop.conf is writable by every user"},
      {{0, S_IFLNK | 0777}, kRootFolder, "/etc/kavru-pos/shop.conf is not a plain file"},
      {{0, S_IFDIR | 0755}, kRootFolder, "/etc/kavru-pos/shop.conf is not a plain file"},
      {{0, S_IFREG | 0644},
       {1000, S_IFDIR | 0755},
       "/etc/kavru-pos is owned by uid 1000, not by root"},
      {{0, S_IFREG | 0644}, {0, S_IFDIR | 0775}, "/etc/kavru-pos is writable by its group"},
      {{0, S_IFREG | 0644}, {0, S_IFDIR | 0757}, "/etc/kavru-pos is writable by every user"},
  };
  for (const auto& c : cases) {
    auto checked = check_settings_file(kPath, c.file, c.folder);
    if (!c.refusal) {
      EXPECT_TRUE(checked) << checked.error().message;
    } else {
      ASSERT_FALSE(checked) << c.refusal;
      EXPECT_EQ(checked.error().message, c.refusal);
    }
  }
}

}  // namespace
}  // namespace kavru::shop
