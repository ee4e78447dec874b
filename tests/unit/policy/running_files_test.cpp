/*
 * Covers how files in use are told from the ones now at their paths. engine_libraries_in_maps
 * reads a process's mappings into records of path, identity and role, engine_program_paths derives
 * the helper programs' paths from a library's path, and is_replaced compares a recorded identity
 * with the one found later.
 */
#include "policy/running_files.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

namespace kavru {
namespace {

// As the kernel lists a till's mappings: the program, GLib, and the engine's
// libraries in several mappings each.
constexpr std::string_view kMaps =
    "55d0c0a00000-55d0c0a20000 r--p 00000000 fd:01 1311 /usr/bin/kavru-pos\n"
    "7f1c2a000000-7f1c2a200000 r--p 00000000 fd:01 2048 "
    "/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0.19.4\n"
    "7f1c2a200000-7f1c2c000000 r-xp 00200000 fd:01 2048 "
    "/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0.19.4\n"
    "7f1c2c000000-7f1c2c100000 r--p 00000000 fd:01 3001 "
    "/usr/lib/x86_64-linux-gnu/libglib-2.0.so.0.7400.6\n"
    "7f1c2d000000-7f1c2d100000 r-xp 00000000 103:2 777 "
    "/usr/lib/x86_64-linux-gnu/libjavascriptcoregtk-4.1.so.0.8.7 (deleted)\n"
    "7f1c2e000000-7f1c2e021000 rw-p 00000000 00:00 0 \n"
    "7ffd1b2e0000-7ffd1b301000 rw-p 00000000 00:00 0                          [stack]\n"
    "garbage\n"
    "7f1c2f000000-7f1c2f100000 r-xp 00000000 zz:01 9 /usr/lib/libwebkit2gtk-4.1.so.0\n";

TEST(RunningFiles, TheEngineLibrariesAreFoundOnceEachWithTheirIdentity) {
  // Nine lines give two files: the two mappings of inode 2048 fold into one entry, and the
  // program, GLib, the unnamed and stack mappings, the malformed line and the one with the
  // non-hexadecimal device zz:01 are passed over.
  auto found = engine_libraries_in_maps(kMaps);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].path, "/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0.19.4");
  // The kernel writes the device as hexadecimal major:minor and the inode in decimal, so fd:01
  // 2048 becomes makedev(0xfd, 0x01) and 2048.
  EXPECT_EQ(found[0].identity, (FileIdentity{makedev(0xfd, 0x01), 2048}));
  // Already replaced when listed: named by its path, so found replaced at once.
  EXPECT_EQ(found[1].path, "/usr/lib/x86_64-linux-gnu/libjavascriptcoregtk-4.1.so.0.8.7");
  EXPECT_EQ(found[1].identity, (FileIdentity{makedev(0x103, 0x2), 777}));
  for (const auto& file : found) EXPECT_EQ(file.role, FileRole::engine);
  EXPECT_TRUE(engine_libraries_in_maps("").empty());
  EXPECT_TRUE(engine_libraries_in_maps(std::string(100000, '\n')).empty());
}

TEST(RunningFiles, TheEngineProgramsAreBesideItsLibrary) {
  EXPECT_EQ(
      engine_program_paths("/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0.19.4"),
      (std::vector<std::string>{"/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess",
                                "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitNetworkProcess",
                                "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitGPUProcess"}));
  // A bare file name has no directory to look beside, so no paths come back.
  EXPECT_TRUE(engine_program_paths("libwebkit2gtk-4.1.so").empty());
}

TEST(RunningFiles, AFileIsReplacedWhenItsPathLeadsElsewhereOrNowhere) {
  // Device 1, inode 1311. A difference in either number means another file, since inode numbers
  // are unique only within one device; nullopt stands for a path that leads nowhere.
  const RunningFile running{"/usr/bin/kavru-pos", {1, 1311}, FileRole::program};
  EXPECT_FALSE(is_replaced(running, FileIdentity{1, 1311}));
  EXPECT_TRUE(is_replaced(running, FileIdentity{1, 1312}));
  EXPECT_TRUE(is_replaced(running, FileIdentity{2, 1311}));
  EXPECT_TRUE(is_replaced(running, std::nullopt));
}

}  // namespace
}  // namespace kavru
