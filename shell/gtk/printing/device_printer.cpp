/*
 * Writes a receipt straight to a printer's device file, asking for the printer's status first if
 * wanted. send_to_device opens the device, puts a serial line into raw mode before the first byte,
 * and uses write_all for both the status queries and the receipt. The Device object closes the
 * descriptor on every way out.
 */
#include "shell/gtk/printing/device_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace kavru::gtk {

namespace {

// A printer that takes no byte for this long is off, jammed or gone.
constexpr std::chrono::seconds kWriteTimeout{5};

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

Error failure(const std::string& path, std::string_view step, std::string why) {
  return Error{"the receipt printer at " + path + " " + std::string(step) + " (" + why + ")"};
}

Result<void> write_all(int fd, const std::string& path, std::string_view bytes) {
  auto deadline = std::chrono::steady_clock::now() + kWriteTimeout;
  while (!bytes.empty()) {
    ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote > 0) {
      // A write may take only part: if 1000 of 4096 bytes go, the next round offers the other
      // 3096.
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
      // Each byte taken is progress: the time-out is for a printer that
      // takes nothing.
      deadline = std::chrono::steady_clock::now() + kWriteTimeout;
      continue;
    }
    // EAGAIN and EINTR are no failures; like a write of 0 bytes, they lead to the wait below and
    // another try.
    if (wrote < 0 && errno != EAGAIN && errno != EINTR) {
      return failure(path, "did not take the data", std::strerror(errno));
    }
    if (!wait_for(fd, POLLOUT, deadline)) {
      return failure(path, "did not take the data",
                     "no answer within " + std::to_string(kWriteTimeout.count()) + " s");
    }
  }
  return {};
}

}  // namespace

Result<DirectSend> send_to_device(const std::string& path, std::string_view bytes,
                                  StatusCheck check) {
  Device device(path);
  if (device.fd() < 0) return failure(path, "cannot be reached", std::strerror(errno));
  // A serial printer's line must pass every byte as it is.
  termios mode{};
  if (isatty(device.fd()) && tcgetattr(device.fd(), &mode) == 0) {
    cfmakeraw(&mode);
    tcsetattr(device.fd(), TCSANOW, &mode);
  }
  DirectSend sent;
  if (check != StatusCheck::skip) {
    if (auto asked = write_all(device.fd(), path, printing::kStatusQueries); !asked) {
      return asked.error();
    }
    sent.status = printing::parse_status_answers(read_status_answers(device.fd()));
    // Only ask turns a bad status into an error. With only, the status is returned as it is and
    // the receipt is not written.
    if (auto refused = printing::refusal(sent.status); refused && check == StatusCheck::ask) {
      return Error{*refused};
    }
    if (check == StatusCheck::only) return sent;
  }
  if (auto written = write_all(device.fd(), path, bytes); !written) return written.error();
  return sent;
}

}  // namespace kavru::gtk
