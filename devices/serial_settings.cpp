/*
 * Turns the settings' texts for a serial line into checked values: each parser gives the value or
 * an Error that quotes the refused text, and the numeric ones share one strict integer reader.
 */
#include "devices/serial_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>

namespace kavru::devices {

namespace {

// The end check refuses trailing text: "9600x" reads as 9600 but stops at the 'x', so it gives
// nullopt, as do empty text, a leading space or '+', and a number too big for int. A minus sign
// passes, so callers must check the range.
std::optional<int> whole_number(std::string_view text) {
  int value = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (fault != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Error not_one_of(std::string_view what, std::string_view text) {
  return Error{std::string(what) + ", not \"" + std::string(text) + "\""};
}

}  // namespace

Result<int> parse_speed(std::string_view text) {
  static constexpr std::array<int, 11> kSpeeds = {1200,  2400,  4800,   9600,   19200, 38400,
                                                  57600, 115200, 230400, 460800, 921600};
  auto value = whole_number(text);
  if (!value || std::find(kSpeeds.begin(), kSpeeds.end(), *value) == kSpeeds.end()) {
    return not_one_of("a serial speed such as 9600 or 115200", text);
  }
  return *value;
}

Result<int> parse_data_bits(std::string_view text) {
  auto value = whole_number(text);
  if (!value || *value < 5 || *value > 8) return not_one_of("5, 6, 7 or 8 data bits", text);
  return *value;
}

// Compared exactly, so "Even" is refused.
Result<Parity> parse_parity(std::string_view text) {
  if (text == "none") return Parity::none;
  if (text == "even") return Parity::even;
  if (text == "odd") return Parity::odd;
  return not_one_of("none, even or odd", text);
}

Result<int> parse_stop_bits(std::string_view text) {
  auto value = whole_number(text);
  if (!value || (*value != 1 && *value != 2)) return not_one_of("1 or 2 stop bits", text);
  return *value;
}

}  // namespace kavru::devices
