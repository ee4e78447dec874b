#pragma once
// An updated till's restart into its new version: the process is replaced by
// the program now at its path, once the old one has wound down (its windows
// closed, its website data handed to disk). The new process learns, through
// its environment, which version it replaced and on which page the till was.
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kavru {

struct ProgramRestart {
  std::string program;         // the path the new version is at
  std::string from_version;    // the version that is restarting
  std::string resume_address;  // the page the till was on; empty for the start page
};

// Whether `program` can be started: checked before the old version winds
// down, so that a removed or broken package keeps the till running.
Result<void> check_restartable(const std::string& program);

// Replaces this process with `restart.program`. Returns only when that
// failed, with the reason.
Error exec_program_restart(const ProgramRestart& restart);

// What an update restart handed to this process, taken out of the
// environment so that nothing the program starts sees it. The resume
// address is kept only when it is of the POS application's own origin
// (`pos_address`): the page a restart comes back on is the till's own.
struct RestartHandover {
  std::string from_version;
  std::string resume_address;
};
std::optional<RestartHandover> take_restart_handover(std::string_view pos_address);

}  // namespace kavru
