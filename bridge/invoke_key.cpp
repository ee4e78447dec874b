/*
 * Draws 16 random bytes from the kernel and encodes them as a 20-character text key, or returns
 * the system's error text.
 */
#include "bridge/invoke_key.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace kavru {

std::string z85_encode(const std::array<std::uint8_t, 16>& bytes) {
  std::string out;
  out.reserve(20);
  for (std::size_t group = 0; group < 4; ++group) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | bytes[group * 4 + i];
    char digits[5];
    // Remainders come out lowest digit first, so the buffer is filled from its end: 86 gives 1,
    // then 1, then zeros, hence "00011". Five digits are enough because 85 to the fifth power
    // exceeds 2 to the 32nd.
    for (int d = 4; d >= 0; --d) {
      digits[d] = kZ85Alphabet[value % 85];
      value /= 85;
    }
    out.append(digits, 5);
  }
  return out;
}

Result<std::string> make_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  ssize_t got = getrandom(bytes.data(), bytes.size(), 0);
  if (got < 0) return Error{std::strerror(errno)};
  // A short read is reported as the OS would report an empty source.
  if (static_cast<std::size_t>(got) != bytes.size()) return Error{std::strerror(EIO)};
  return z85_encode(bytes);
}

}  // namespace kavru
