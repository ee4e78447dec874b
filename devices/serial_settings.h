#pragma once
// A serial device's line as the shop settings name it: speed, character
// size, parity and stop bits. Scales in particular differ from the usual
// 8N1 (a Toledo 8217 speaks 7E1), and a device set to another framing
// answers nothing at all, so the settings file states it.
#include <string_view>

#include "common/result.h"

namespace kavru::devices {

enum class Parity { none, even, odd };

struct SerialSettings {
  int speed = 9600;  // bits per second
  int data_bits = 8;
  Parity parity = Parity::none;
  int stop_bits = 1;

  friend bool operator==(const SerialSettings&, const SerialSettings&) = default;
};

// The speeds a serial port is set to by name (termios has no others).
Result<int> parse_speed(std::string_view text);
// 5 to 8.
Result<int> parse_data_bits(std::string_view text);
// "none", "even" or "odd".
Result<Parity> parse_parity(std::string_view text);
// 1 or 2.
Result<int> parse_stop_bits(std::string_view text);

}  // namespace kavru::devices
