/*
 * Picks the engine's libraries out of a memory-map listing, derives helper program paths from a
 * library's path, and compares a recorded file identity with a later one. Map lines that do not
 * parse are skipped without an error. Nothing here reads the file system or keeps state: the
 * caller supplies the map text and the identity found now.
 */
#include "policy/running_files.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace kavru {

namespace {

// Matched as prefixes of the file name, so a versioned name such as libwebkit2gtk-4.1.so.0 counts
// too.
constexpr std::array<std::string_view, 2> kEngineLibraries = {"libwebkit2gtk-4.1.so",
                                                              "libjavascriptcoregtk-4.1.so"};
constexpr std::string_view kDeleted = " (deleted)";

// The next field of `line` separated by spaces; `line` keeps the rest.
std::string_view next_field(std::string_view& line) {
  const auto start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    line = {};
    return {};
  }
  line.remove_prefix(start);
  // With no further space, find() gives npos and the field runs to the end of the line.
  const auto end = std::min(line.find(' '), line.size());
  std::string_view field = line.substr(0, end);
  line.remove_prefix(end);
  return field;
}

// True only if the whole text is a number: from_chars stops at the first bad character, so "8x"
// would otherwise pass as 8.
bool read_number(std::string_view text, int base, std::uint64_t& value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

std::string_view file_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_engine_library(std::string_view path) {
  const std::string_view name = file_name(path);
  return std::any_of(kEngineLibraries.begin(), kEngineLibraries.end(),
                     [name](std::string_view prefix) { return name.starts_with(prefix); });
}

}  // namespace

std::vector<RunningFile> engine_libraries_in_maps(std::string_view maps) {
  std::vector<RunningFile> found;
  while (!maps.empty()) {
    const auto end = std::min(maps.find('\n'), maps.size());
    std::string_view line = maps.substr(0, end);
    maps.remove_prefix(std::min(end + 1, maps.size()));
    // Each call consumes one column, so these calls must keep the order of the columns.
    next_field(line);  // address
    next_field(line);  // permissions
    next_field(line);  // offset
    const std::string_view device = next_field(line);
    const std::string_view inode_text = next_field(line);
    // The path is the whole rest of the line, since it may contain spaces; an anonymous mapping
    // has none.
    const auto path_start = line.find_first_not_of(' ');
    if (path_start == std::string_view::npos) continue;
    std::string_view path = line.substr(path_start);
    if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
    if (!path.starts_with('/') || !is_engine_library(path)) continue;
    const auto colon = device.find(':');
    std::uint64_t major = 0, minor = 0, inode = 0;
    if (colon == std::string_view::npos || !read_number(device.substr(0, colon), 16, major) ||
        !read_number(device.substr(colon + 1), 16, minor) || !read_number(inode_text, 10, inode)) {
      continue;
    }
    // One library usually has several mappings; the first that parses is kept.
    if (std::any_of(found.begin(), found.end(),
                    [path](const RunningFile& file) { return file.path == path; })) {
      continue;
    }
    // Device "08:02" becomes makedev(8, 2), the form in which stat() reports a device.
    found.push_back({std::string(path),
                     {makedev(static_cast<unsigned>(major), static_cast<unsigned>(minor)), inode},
                     FileRole::engine});
  }
  return found;
}

std::vector<std::string> engine_program_paths(std::string_view library_path) {
  const auto slash = library_path.rfind('/');
  if (slash == std::string_view::npos) return {};
  const std::string folder = std::string(library_path.substr(0, slash)) + "/webkit2gtk-4.1/";
  return {folder + "WebKitWebProcess", folder + "WebKitNetworkProcess",
          folder + "WebKitGPUProcess"};
}

// Inode numbers are unique only within one file system, so the device is compared as well.
bool is_replaced(const RunningFile& file, const std::optional<FileIdentity>& now) {
  return !now || *now != file.identity;
}

}  // namespace kavru
