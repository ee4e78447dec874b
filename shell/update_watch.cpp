/*
 * Records which device and inode stand behind the running program, the engine libraries mapped
 * into this process and the engine's helper programs, then compares those records with what the
 * same paths lead to later. of_this_process() takes the records, and look() marks each file once
 * when it is found replaced. state() combines the time of the last such look with what the caller
 * knows of the sale, the input and the clock, and leaves the restart decision to others.
 */
#include "shell/update_watch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <utility>

namespace kavru {

namespace {

// The kernel appends this to the /proc/self/exe link once the running file has been unlinked.
constexpr std::string_view kDeleted = " (deleted)";

std::optional<FileIdentity> identity_of_stat(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

// The path the running program was started from, as the kernel keeps it.
std::string running_program_path() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink() adds no terminating NUL and cuts a long path silently, so a result that fills all
  // 4096 bytes counts as unknown.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  // "/opt/till (deleted)" becomes "/opt/till", the path where a new version would be put.
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

std::string read_all(const char* path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::optional<FileIdentity> identity_of_path(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return identity_of_stat(info);
}

UpdateWatch UpdateWatch::of_this_process() {
  std::vector<RunningFile> files;
  const std::string program = running_program_path();
  // The running program's own file, whatever its path leads to by now.
  struct stat running {};
  // stat() on the /proc link reaches the running inode even after its path was given to another
  // file, so a replacement made before this point is still found by the first look().
  if (!program.empty() && stat("/proc/self/exe", &running) == 0) {
    files.push_back({program, *identity_of_stat(running), FileRole::program});
  }
  auto libraries = engine_libraries_in_maps(read_all("/proc/self/maps"));
  std::vector<RunningFile> programs;
  if (!libraries.empty()) {
    // The helper programs' paths are derived from the first mapped library; those that do not
    // exist are left out.
    for (const std::string& path : engine_program_paths(libraries.front().path)) {
      if (auto identity = identity_of_path(path)) {
        programs.push_back({path, *identity, FileRole::engine});
      }
    }
  }
  files.insert(files.end(), libraries.begin(), libraries.end());
  files.insert(files.end(), programs.begin(), programs.end());
  UpdateWatch watch(std::move(files), identity_of_path);
  watch.program_path_ = program;
  return watch;
}

// found_replaced_ is sized from files_, not from the moved-from parameter, which works because
// files_ is declared first. The two stay parallel: whatever adds to one must add to the other.
UpdateWatch::UpdateWatch(std::vector<RunningFile> files, IdentityOf identity_of)
    : files_(std::move(files)),
      found_replaced_(files_.size(), false),
      identity_of_(std::move(identity_of)) {}

void UpdateWatch::add_engine_file(const std::string& path) {
  auto identity = identity_of_(path);
  if (!identity) return;
  files_.push_back({path, *identity, FileRole::engine});
  found_replaced_.push_back(false);
}

std::vector<std::string> UpdateWatch::look(Clock::time_point now) {
  std::vector<std::string> newly;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    // A file already marked is not examined again, so its path is returned by one look only.
    if (found_replaced_[i] || !is_replaced(files_[i], identity_of_(files_[i].path))) continue;
    found_replaced_[i] = true;
    newly.push_back(files_[i].path);
    if (files_[i].role == FileRole::engine) engine_replaced_ = true;
  }
  // Every change seen counts: an update still replacing files has not
  // settled, whether or not this look found another one.
  if (!newly.empty() || last_replaced_) last_replaced_ = now;
  return newly;
}

UpdateState UpdateWatch::state(Clock::time_point now, Clock::time_point last_input,
                               std::optional<bool> sale_open, int minute_of_day,
                               std::optional<QuietWindow> quiet_window) const {
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  UpdateState state;
  state.replaced = replaced();
  // Stays at its default until a first file is replaced. The cast drops fractions, so 1.9 seconds
  // count as 1.
  if (last_replaced_) state.since_replaced = duration_cast<seconds>(now - *last_replaced_);
  state.sale_open = sale_open;
  state.since_input = duration_cast<seconds>(now - last_input);
  state.minute_of_day = minute_of_day;
  state.quiet_window = quiet_window;
  return state;
}

}  // namespace kavru
