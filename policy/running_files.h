#pragma once
// Which files a running till runs from, and whether an update has replaced
// them since. A package manager never writes into a file in use: it puts the
// new file in its place, so the name then leads to another file (another
// inode) or to none, while the process keeps the one it started with.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavru {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

enum class FileRole { program, engine };

struct RunningFile {
  std::string path;
  FileIdentity identity;  // of the file the process runs
  FileRole role = FileRole::engine;
};

// The engine's libraries a process has mapped, once each, from the text of
// its /proc/PID/maps (a line per mapping: address, permissions, offset,
// device as hex major:minor, inode, path). A library already replaced when
// the list was read shows as "PATH (deleted)": it is listed by its path, so
// that it is found replaced at once.
std::vector<RunningFile> engine_libraries_in_maps(std::string_view maps);

// The engine's helper programs (its web, network and GPU processes), which it
// starts from the folder beside its library: LIBDIR/webkit2gtk-4.1/.
std::vector<std::string> engine_program_paths(std::string_view library_path);

// Whether `file` is replaced, given what its path leads to now (none: the
// path leads nowhere).
bool is_replaced(const RunningFile& file, const std::optional<FileIdentity>& now);

}  // namespace kavru
