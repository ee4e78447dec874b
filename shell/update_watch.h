#pragma once
// A fleet till's watch on the files it runs from: the program and the
// engine. The platform tells it when one of them may have changed (a file
// monitor says so) and, from the first replaced file on, asks it once a
// second whether the till may restart into the new version.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/quiet_window.h"
#include "policy/running_files.h"
#include "policy/update_restart.h"

namespace kavru {

class UpdateWatch {
 public:
  using Clock = std::chrono::steady_clock;
  using IdentityOf = std::function<std::optional<FileIdentity>(const std::string& path)>;

  // The files this process runs from: its program, the engine's libraries it
  // has mapped and the engine's helper programs, as they are now.
  static UpdateWatch of_this_process();
  UpdateWatch(std::vector<RunningFile> files, IdentityOf identity_of);

  const std::vector<RunningFile>& files() const { return files_; }
  // Watches `path` as one of the engine's files (for a test, a file of its
  // own), as it is now; a path that leads nowhere is left out.
  void add_engine_file(const std::string& path);
  // Where the program was started from: what an update put there is the new
  // version. Empty when it is not known.
  const std::string& program_path() const { return program_path_; }

  // Looks at every file again; returns the paths found replaced by this
  // look, which were not before.
  std::vector<std::string> look(Clock::time_point now);
  bool replaced() const { return last_replaced_.has_value(); }
  // A new web process would be started from the replaced engine's files,
  // which this process cannot speak to.
  bool engine_replaced() const { return engine_replaced_; }

  // What the restart decision needs, from what the till saw last.
  UpdateState state(Clock::time_point now, Clock::time_point last_input,
                    std::optional<bool> sale_open, int minute_of_day,
                    std::optional<QuietWindow> quiet_window) const;

 private:
  std::vector<RunningFile> files_;
  std::vector<bool> found_replaced_;
  IdentityOf identity_of_;
  std::string program_path_;
  std::optional<Clock::time_point> last_replaced_;
  bool engine_replaced_ = false;
};

// The identity of what `path` leads to now (following links); none when it
// leads nowhere.
std::optional<FileIdentity> identity_of_path(const std::string& path);

}  // namespace kavru
