#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "common/result.h"

namespace kavru {

// Z85 (ZeroMQ RFC 32) encoding of 16 bytes: four big-endian 32-bit groups,
// five characters each.
std::string z85_encode(const std::array<std::uint8_t, 16>& bytes);

// A fresh 20-character invoke key from 16 bytes of getrandom(2), read in one
// request. Held in memory only. The error is the system's description of
// why no random bytes could be read.
Result<std::string> make_invoke_key();

inline constexpr char kZ85Alphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

}  // namespace kavru
