#include "printing/escpos.h"

namespace kavru::printing {

namespace {

constexpr char kEsc = 0x1b;
constexpr char kDle = 0x10;
constexpr char kDc4 = 0x14;
// The pulse's on and off times, in units of 2 ms.
constexpr char kPulseOn = 25;
constexpr char kPulseOff = static_cast<char>(250);
// DLE DC4's function 1 is the pulse; its time is in units of 100 ms, 1 to 8.
constexpr char kRealtimePulse = 1;
constexpr char kRealtimePulseTime = 1;

char connector(DrawerPin pin) { return pin == DrawerPin::pin2 ? 0 : 1; }

}  // namespace

std::string drawer_pulse(DrawerPin pin) {
  return std::string{kEsc, 'p', connector(pin), kPulseOn, kPulseOff};
}

std::string realtime_drawer_pulse(DrawerPin pin) {
  return std::string{kDle, kDc4, kRealtimePulse, connector(pin), kRealtimePulseTime};
}

Result<DrawerPin> drawer_pin(long long number) {
  if (number == 2) return DrawerPin::pin2;
  if (number == 5) return DrawerPin::pin5;
  return Error{"the drawer pin is 2 or 5"};
}

Result<void> check_raw_job(std::string_view bytes) {
  if (bytes.empty()) return Error{"there are no bytes to print"};
  if (bytes.size() > kRawJobLimit) {
    return Error{"at most 65536 bytes can be printed in one call"};
  }
  return {};
}

}  // namespace kavru::printing
