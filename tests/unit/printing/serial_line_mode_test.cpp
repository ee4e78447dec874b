#include "printing/serial_line_mode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace kavru::printing {
namespace {

// What the shop sets with stty and the printer's set-up must keep.
constexpr tcflag_t kKeptCflag = CSIZE | PARENB | PARODD | CSTOPB | CLOCAL | HUPCL | CRTSCTS;
constexpr tcflag_t kKeptIflag = IXON | IXOFF | IXANY | INPCK | IGNBRK;

// A line as `stty sane` leaves it, then the shop's own settings.
termios shop_line(speed_t speed, tcflag_t cflag, tcflag_t iflag) {
  termios line{};
  line.c_iflag = BRKINT | ICRNL | IMAXBEL | iflag;
  line.c_oflag = OPOST | ONLCR;
  line.c_cflag = CREAD | cflag;
  line.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 5;
  cfsetispeed(&line, speed);
  cfsetospeed(&line, speed);
  return line;
}

// Raw where the bytes would be changed, and nothing else touched.
void expect_raw_and_kept(const termios& before, const termios& after) {
  EXPECT_EQ(after.c_oflag & OPOST, 0u);
  EXPECT_EQ(after.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(after.c_iflag & (BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL), 0u);
  EXPECT_NE(after.c_cflag & CREAD, 0u);
  EXPECT_EQ(after.c_cc[VMIN], 1);
  EXPECT_EQ(after.c_cc[VTIME], 0);
  EXPECT_EQ(after.c_cflag & kKeptCflag, before.c_cflag & kKeptCflag);
  EXPECT_EQ(after.c_iflag & kKeptIflag, before.c_iflag & kKeptIflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
}

TEST(SerialLineMode, KeepsTheShopsSpeedFramingAndFlowControl) {
  struct Case {
    const char* name;
    speed_t speed;
    tcflag_t cflag;
    tcflag_t iflag;
  } cases[] = {
      {"9600 8N1, no flow control", B9600, CS8, 0},
      {"19200 8N1, RTS/CTS", B19200, CS8 | CRTSCTS, 0},
      {"38400 8N1, XON/XOFF both ways", B38400, CS8, IXON | IXOFF},
      {"115200 8N1, both kinds and any key restarts", B115200, CS8 | CRTSCTS, IXON | IXANY},
      {"9600 7E1", B9600, CS7 | PARENB, INPCK},
      {"4800 7O2, modem lines ignored", B4800, CS7 | PARENB | PARODD | CSTOPB | CLOCAL, IXON},
      {"57600 8N2, hang up on close, breaks ignored", B57600, CS8 | CSTOPB | HUPCL, IGNBRK | IXOFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const termios before = shop_line(c.speed, c.cflag, c.iflag);
    expect_raw_and_kept(before, serial_line_mode(before));
  }
}

TEST(SerialLineMode, ALineAlreadyRawIsLeftAsItIs) {
  termios line = shop_line(B9600, CS8 | CRTSCTS, IXON);
  line = serial_line_mode(line);
  const termios again = serial_line_mode(line);
  EXPECT_EQ(again.c_iflag, line.c_iflag);
  EXPECT_EQ(again.c_oflag, line.c_oflag);
  EXPECT_EQ(again.c_cflag, line.c_cflag);
  EXPECT_EQ(again.c_lflag, line.c_lflag);
}

// A pseudo-terminal stands in for the printer's serial port: what the shop
// set on it (flow control both ways, a speed and two stop bits) is still
// there after the set-up, which the kernel took whole, and the port drains.
TEST(SerialLineMode, APseudoTerminalKeepsWhatTheShopSet) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int port = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(port, 0);
  termios shop{};
  ASSERT_EQ(tcgetattr(port, &shop), 0);
  shop.c_cflag |= CRTSCTS | CSTOPB;
  shop.c_iflag |= IXON | IXOFF;
  cfsetispeed(&shop, B19200);
  cfsetospeed(&shop, B19200);
  ASSERT_EQ(tcsetattr(port, TCSANOW, &shop), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(port, &before), 0);
  ASSERT_NE(before.c_cflag & CRTSCTS, 0u);

  const termios mode = serial_line_mode(before);
  ASSERT_EQ(tcsetattr(port, TCSANOW, &mode), 0);
  termios after{};
  ASSERT_EQ(tcgetattr(port, &after), 0);
  expect_raw_and_kept(before, after);
  EXPECT_NE(after.c_cflag & CRTSCTS, 0u);
  EXPECT_NE(after.c_iflag & IXON, 0u);
  EXPECT_EQ(cfgetospeed(&after), B19200);

  // A line feed goes out as it is, not as CR LF.
  ASSERT_EQ(write(port, "A\n", 2), 2);
  EXPECT_EQ(tcdrain(port), 0);
  char got[4] = {};
  EXPECT_EQ(read(master, got, sizeof got), 2);
  EXPECT_EQ(std::string(got, 2), "A\n");
  close(port);
  close(master);
}

}  // namespace
}  // namespace kavru::printing
