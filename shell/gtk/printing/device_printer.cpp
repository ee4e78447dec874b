#include "shell/gtk/printing/device_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "printing/serial_line_mode.h"

namespace kavru::gtk {

namespace {

// A printer that takes no byte for this long is off, jammed or gone.
constexpr std::chrono::seconds kWriteTimeout{5};
// How often a serial line's output queue is looked at while it empties.
constexpr std::chrono::milliseconds kDrainPoll{10};

// Opened without blocking, so that neither the open nor a write waits for
// a printer beyond the time-outs here (a serial line without carrier would
// hold the open; usblp holds a blocking write until the printer takes it,
// however long that is).
class Device {
 public:
  // With O_NONBLOCK a full printer makes write fail with EAGAIN instead of hanging, which lets
  // write_all keep its deadline. O_NOCTTY stops a serial line from becoming the controlling
  // terminal.
  explicit Device(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)) {}
  ~Device() {
    if (fd_ >= 0) close(fd_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// What the device is: usblp (or any other printer device), or a serial line.
enum class Line { device, serial };

Error failure(const std::string& path, std::string_view step, std::string why) {
  return Error{"the receipt printer at " + path + " " + std::string(step) + " (" + why + ")"};
}

Error timed_out(const std::string& path, std::string_view step) {
  return failure(path, step, "no answer within " + std::to_string(kWriteTimeout.count()) + " s");
}

// A serial line keeps the settings the shop gave it for its printer, and
// takes only what passing ESC/POS through unchanged needs.
Result<void> set_up_line(int fd, const std::string& path) {
  termios line{};
  if (tcgetattr(fd, &line) != 0) {
    return failure(path, "cannot be set up", std::strerror(errno));
  }
  const termios mode = printing::serial_line_mode(line);
  if (tcsetattr(fd, TCSANOW, &mode) != 0) {
    return failure(path, "cannot be set up", std::strerror(errno));
  }
  // tcsetattr succeeds when any part of the change was made; the parts the
  // bytes depend on are read back.
  termios set{};
  if (tcgetattr(fd, &set) != 0) return failure(path, "cannot be set up", std::strerror(errno));
  if ((set.c_oflag & OPOST) != 0 || (set.c_lflag & (ICANON | ECHO)) != 0) {
    return failure(path, "cannot be set up", "the line kept its output processing or echo");
  }
  return {};
}

Result<void> write_all(int fd, const std::string& path, std::string_view bytes) {
  auto deadline = std::chrono::steady_clock::now() + kWriteTimeout;
  while (!bytes.empty()) {
    ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
      // Each byte taken is progress: the time-out is for a printer that
      // takes nothing.
      deadline = std::chrono::steady_clock::now() + kWriteTimeout;
      continue;
    }
    if (wrote < 0 && errno != EAGAIN && errno != EINTR) {
      return failure(path, "did not take the data", std::strerror(errno));
    }
    if (!wait_for(fd, POLLOUT, deadline)) return timed_out(path, "did not take the data");
  }
  return {};
}

// Waits until every byte written has left for the printer, since closing
// the device drops what has not: usblp cancels the transfer still in flight
// (a non-blocking write returns once it has started it, and the device is
// writable again once it has finished), and a serial line may discard what
// its output queue still holds. Whatever is lost is the end of the job: the
// cut, or the drawer's pulse.
Result<void> drain(int fd, const std::string& path, Line line) {
  const auto deadline = std::chrono::steady_clock::now() + kWriteTimeout;
  if (line == Line::device) {
    if (!wait_for(fd, POLLOUT, deadline)) return timed_out(path, "did not finish taking the data");
    return {};
  }
  // tcdrain waits for the queue with no time limit, which flow control
  // holding the line can make for ever: it is called once the queue is
  // empty, to wait only for what the port's hardware still sends.
  for (;;) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0) {
      return failure(path, "did not finish taking the data", std::strerror(errno));
    }
    if (queued == 0) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      return timed_out(path, "did not finish taking the data");
    }
    std::this_thread::sleep_for(kDrainPoll);
  }
  while (tcdrain(fd) != 0) {
    if (errno != EINTR)
      return failure(path, "did not finish taking the data", std::strerror(errno));
  }
  return {};
}

}  // namespace

Result<DirectSend> send_to_device(const std::string& path, const printing::PrinterJob& job,
                                  StatusCheck check) {
  Device device(path);
  if (device.fd() < 0) return failure(path, "cannot be reached", std::strerror(errno));
  const Line line = isatty(device.fd()) ? Line::serial : Line::device;
  if (line == Line::serial) {
    if (auto set_up = set_up_line(device.fd(), path); !set_up) return set_up.error();
  }
  DirectSend sent;
  if (check != StatusCheck::skip) {
    if (auto asked = write_all(device.fd(), path, printing::kStatusQueries); !asked) {
      return asked.error();
    }
    sent.status = printing::parse_status_answers(read_status_answers(device.fd()));
  }
  if (check == StatusCheck::only) return sent;
  auto bytes = printing::bytes_for(job, sent.status);
  if (!bytes) return bytes.error();
  if (auto written = write_all(device.fd(), path, *bytes); !written) return written.error();
  if (auto drained = drain(device.fd(), path, line); !drained) return drained.error();
  return sent;
}

}  // namespace kavru::gtk
