#include "shell/gtk/devices/serial_line_setup.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace kavru::gtk {

namespace {

std::optional<speed_t> speed_of(int bits_per_second) {
  switch (bits_per_second) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 921600:
      return B921600;
    default:
      return std::nullopt;
  }
}

std::optional<tcflag_t> size_of(int data_bits) {
  switch (data_bits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    case 8:
      return CS8;
    default:
      return std::nullopt;
  }
}

constexpr tcflag_t kFraming = CSIZE | PARENB | PARODD | CSTOPB;

// A pseudo-terminal (a virtual serial port, or a test's stand-in) carries
// bytes, not bits on a wire: its driver always reads back eight bits without
// parity, whatever it was set to, and that is no fault of the line.
bool pseudo_terminal(int fd) {
  struct stat device {};
  if (fstat(fd, &device) != 0 || !S_ISCHR(device.st_mode)) return false;
  constexpr unsigned kFirstSlaveMajor = 136;  // UNIX98_PTY_SLAVE_MAJOR, 8 majors
  const unsigned number = major(device.st_rdev);
  return number >= kFirstSlaveMajor && number < kFirstSlaveMajor + 8;
}

std::string framing_text(const devices::SerialSettings& settings) {
  const char parity = settings.parity == devices::Parity::even  ? 'E'
                      : settings.parity == devices::Parity::odd ? 'O'
                                                                : 'N';
  return std::to_string(settings.speed) + " " + std::to_string(settings.data_bits) + parity +
         std::to_string(settings.stop_bits);
}

}  // namespace

Result<void> set_up_serial_line(int fd, const devices::SerialSettings& settings) {
  const auto speed = speed_of(settings.speed);
  if (!speed) return Error{"no serial line runs at " + std::to_string(settings.speed) + " bit/s"};
  const auto size = size_of(settings.data_bits);
  if (!size) return Error{"a serial character has 5 to 8 data bits"};
  termios line{};
  if (tcgetattr(fd, &line) != 0) return Error{std::strerror(errno)};

  line.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                         IXON | IXOFF | IXANY | IMAXBEL | INPCK);
  line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  line.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN |
                                         ECHOCTL | ECHOPRT | ECHOKE);
  line.c_cflag &= ~static_cast<tcflag_t>(kFraming | CRTSCTS);
  line.c_cflag |= *size | CLOCAL | CREAD;
  if (settings.parity != devices::Parity::none) line.c_cflag |= PARENB;
  if (settings.parity == devices::Parity::odd) line.c_cflag |= PARODD;
  if (settings.stop_bits == 2) line.c_cflag |= CSTOPB;
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  if (cfsetispeed(&line, *speed) != 0 || cfsetospeed(&line, *speed) != 0) {
    return Error{std::strerror(errno)};
  }
  if (tcsetattr(fd, TCSANOW, &line) != 0) return Error{std::strerror(errno)};

  termios set{};
  if (tcgetattr(fd, &set) != 0) return Error{std::strerror(errno)};
  const tcflag_t checked = pseudo_terminal(fd) ? PARODD | CSTOPB : kFraming;
  if ((set.c_cflag & checked) != (line.c_cflag & checked) || cfgetospeed(&set) != *speed ||
      cfgetispeed(&set) != *speed) {
    return Error{"the line did not take " + framing_text(settings)};
  }
  if ((set.c_oflag & OPOST) != 0 || (set.c_lflag & (ICANON | ECHO)) != 0) {
    return Error{"the line kept its output processing or echo"};
  }
  return {};
}

}  // namespace kavru::gtk
