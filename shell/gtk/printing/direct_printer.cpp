/*
 * Bounds every wait on a printer's descriptor by a fixed deadline, and collects the short status
 * reply under one such deadline shared by all its reads.
 */
#include "shell/gtk/printing/direct_printer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kavru::gtk {

bool wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Recomputed on each pass, so a poll cut short by a signal resumes with only the time still
    // left.
    if (left.count() <= 0) return false;
    pollfd watched{fd, events, 0};
    int ready = poll(&watched, 1, static_cast<int>(left.count()));
    // A hang-up or error alone also wakes poll, but counts as false here.
    if (ready > 0) return (watched.revents & events) != 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

std::string read_status_answers(int fd) {
  // One answer byte for each query.
  constexpr std::size_t kAnswers = 3;
  std::string answers;
  const auto deadline = std::chrono::steady_clock::now() + kStatusWait;
  while (answers.size() < kAnswers && wait_for(fd, POLLIN, deadline)) {
    char byte[kAnswers];
    ssize_t got = read(fd, byte, kAnswers - answers.size());
    if (got > 0) {
      answers.append(byte, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;
    }
  }
  return answers;
}

}  // namespace kavru::gtk
