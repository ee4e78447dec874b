#include "shell/program_restart.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "url/origin.h"

namespace kavru {

namespace {

constexpr const char* kFromVersion = "KAVRU_UPDATED_FROM";
constexpr const char* kResumeAddress = "KAVRU_RESUME_ADDRESS";
// A version is short printable text; an address no longer than a browser's.
constexpr std::size_t kVersionLimit = 64;
constexpr std::size_t kAddressLimit = 8192;

bool printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
}

std::string take(const char* name) {
  const char* value = std::getenv(name);
  std::string taken = value ? value : "";
  unsetenv(name);
  return taken;
}

}  // namespace

Result<void> check_restartable(const std::string& program) {
  if (program.empty()) return Error{"the program's path is not known"};
  if (access(program.c_str(), X_OK) != 0) {
    return Error{program + " cannot be started: " + std::strerror(errno)};
  }
  return {};
}

Error exec_program_restart(const ProgramRestart& restart) {
  if (auto checked = check_restartable(restart.program); !checked) return checked.error();
  setenv(kFromVersion, restart.from_version.c_str(), 1);
  if (restart.resume_address.empty()) {
    unsetenv(kResumeAddress);
  } else {
    setenv(kResumeAddress, restart.resume_address.c_str(), 1);
  }
  // Nothing of the old run goes over: its bus connection (whose name the new
  // one claims), its data folder's lock, its display connection. They are
  // closed by the exec itself, not before it: GLib's worker threads still
  // read theirs until the process is replaced.
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < 65536; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  char* argv[] = {const_cast<char*>(restart.program.c_str()), nullptr};
  execv(restart.program.c_str(), argv);
  return Error{restart.program + " did not start: " + std::strerror(errno)};
}

std::optional<RestartHandover> take_restart_handover(std::string_view pos_address) {
  RestartHandover handover{take(kFromVersion), take(kResumeAddress)};
  if (handover.from_version.empty()) return std::nullopt;
  if (handover.from_version.size() > kVersionLimit || !printable(handover.from_version)) {
    handover.from_version = "unknown";
  }
  if (handover.resume_address.size() > kAddressLimit || !printable(handover.resume_address) ||
      !url::is_pos_origin(handover.resume_address, pos_address)) {
    handover.resume_address.clear();
  }
  return handover;
}

}  // namespace kavru
