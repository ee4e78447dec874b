#pragma once
// From the rendered page's grays to the dots a thermal head prints, which are
// black or nothing. Text and rules must come out sharp, pictures as a dither.
#include <cstdint>
#include <vector>

#include "printing/gray_image.h"

namespace kavru::printing {

// One bit per dot, 1 = black. Each row takes row_bytes() bytes, the leftmost
// dot in the most significant bit; the unused bits at the end of a row are 0.
struct BitImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bits;  // row_bytes() * height

  // Written so that no width, however wide, overflows.
  int row_bytes() const { return width > 0 ? width / 8 + (width % 8 != 0) : 0; }
};

// Antialiasing grays a glyph's edge by how much of the pixel the glyph
// covers: a pixel at least three quarters inked is part of the stroke, one at
// most a quarter inked is paper. Type then stays crisp at the head's one dot
// per pixel, while a photograph, whose tones fill the range between, is
// still dithered.
inline constexpr int kInkAtMost = 64;
inline constexpr int kPaperAtLeast = 192;

// Pixels at most kInkAtMost print black and those at least kPaperAtLeast
// print nothing, as they are. The grays between are spread by Floyd-Steinberg
// error diffusion passed only between pixels that are grays themselves: a
// picture's error never bleeds into the text or the white paper beside it,
// and the few grays along a glyph's edge get no speckles from the glyph.
// An image with no rows or columns, or whose pixels do not match its size,
// gives an empty BitImage.
BitImage halftone(const GrayImage& page);

// Drops the white rows at the bottom beyond `keep_rows` of them: a page laid
// out taller than its content must not feed blank paper. An image without a
// black dot keeps no row (there is nothing to print); one whose bits do not
// match its size gives an empty BitImage.
BitImage trim_bottom(BitImage image, int keep_rows);

}  // namespace kavru::printing
