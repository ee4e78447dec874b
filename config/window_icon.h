#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace kavru {

// 32x32 RGBA, rows top to bottom, every pixel opaque: the mark on white.
extern const std::array<std::uint8_t, 4096>& kDefaultWindowIconRgba;

// One square size of the window icon, RGBA like the default one.
struct WindowIconImage {
  int size;
  std::span<const std::uint8_t> rgba;
};

// Every size the window offers, smallest first: task switchers and docks
// pick the one nearest to what they draw instead of blowing up the 32 px one.
extern const std::array<WindowIconImage, 3> kWindowIcons;

}  // namespace kavru
