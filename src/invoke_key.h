#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <variant>

namespace kavru {

// Z85 (ZeroMQ RFC 32) encoding of 16 bytes: four big-endian 32-bit groups,
// five characters each.
std::string z85_encode(const std::array<std::uint8_t, 16>& bytes);

struct InvokeKeyError {
  int error_number;
};

// A fresh 20-character invoke key from 16 bytes of getrandom(2), read in one
// request. Held in memory only.
std::variant<std::string, InvokeKeyError> make_invoke_key();

inline constexpr char kZ85Alphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

}  // namespace kavru
