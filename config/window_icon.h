#pragma once
#include <array>
#include <cstdint>

namespace kavru {

// 32x32 RGBA, rows top to bottom, every pixel opaque: the mark on white.
extern const std::array<std::uint8_t, 4096> kDefaultWindowIconRgba;

}  // namespace kavru
