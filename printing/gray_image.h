#pragma once
// A page as the renderer draws it for a receipt printer: one byte of
// luminance per pixel, rows top to bottom, 0 black and 255 white.
#include <cstdint>
#include <vector>

namespace kavru::printing {

struct GrayImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height, row-major
};

}  // namespace kavru::printing
