#include "printing/halftone.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace kavru::printing {

namespace {

// A gray at or above this prints nothing once its error is added.
constexpr int kMidpoint = 128;
// A gray pixel can take error from four neighbours at once; bounding what
// each one passes on keeps a pathological pattern from piling it up.
constexpr int kLargestError = 255;

bool is_gray(int pixel) { return pixel > kInkAtMost && pixel < kPaperAtLeast; }

struct Share {
  int* error = nullptr;
  int weight = 0;
};

// Hands `error` to the gray neighbours in Floyd-Steinberg's proportions. The
// weights of the neighbours that are not grays go to those that are, so that
// a gray region keeps its tone up to its edge, and the last one takes what
// integer division left over, so that no error is lost.
void pass_on(int error, const std::array<Share, 4>& shares) {
  int left_weight = 0;
  for (const Share& share : shares) {
    if (share.error) left_weight += share.weight;
  }
  error = std::clamp(error, -kLargestError, kLargestError);
  for (const Share& share : shares) {
    if (!share.error) continue;
    const int part = error * share.weight / left_weight;
    *share.error += part;
    error -= part;
    left_weight -= share.weight;
  }
}

bool row_is_blank(const std::uint8_t* row, std::size_t row_bytes) {
  return std::all_of(row, row + row_bytes, [](std::uint8_t byte) { return byte == 0; });
}

}  // namespace

BitImage halftone(const GrayImage& page) {
  if (page.width <= 0 || page.height <= 0) return {};
  const auto width = static_cast<std::size_t>(page.width);
  const auto height = static_cast<std::size_t>(page.height);
  if (page.pixels.size() != width * height) return {};

  BitImage image{page.width, page.height, {}};
  const auto row_bytes = static_cast<std::size_t>(image.row_bytes());
  image.bits.assign(row_bytes * height, 0);
  // The error carried into this row and into the next, by column.
  std::vector<int> here(width, 0);
  std::vector<int> below(width, 0);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* row = page.pixels.data() + y * width;
    const std::uint8_t* next = y + 1 < height ? row + width : nullptr;
    std::uint8_t* out = image.bits.data() + y * row_bytes;
    auto gray_at = [&](const std::uint8_t* line, std::size_t x) {
      return line && x < width && is_gray(line[x]);
    };
    for (std::size_t x = 0; x < width; ++x) {
      const int pixel = row[x];
      bool black = pixel <= kInkAtMost;
      if (is_gray(pixel)) {
        const int value = pixel + here[x];
        black = value < kMidpoint;
        // x - 1 wraps around at the left edge and fails the x < width test.
        pass_on(value - (black ? 0 : 255), {{{gray_at(row, x + 1) ? &here[x + 1] : nullptr, 7},
                                             {gray_at(next, x - 1) ? &below[x - 1] : nullptr, 3},
                                             {gray_at(next, x) ? &below[x] : nullptr, 5},
                                             {gray_at(next, x + 1) ? &below[x + 1] : nullptr, 1}}});
      }
      if (black) out[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
    here.swap(below);
    std::fill(below.begin(), below.end(), 0);
  }
  return image;
}

BitImage trim_bottom(BitImage image, int keep_rows) {
  const auto row_bytes = static_cast<std::size_t>(image.row_bytes());
  if (image.height < 0 || image.bits.size() != row_bytes * static_cast<std::size_t>(image.height)) {
    return {};
  }
  int inked_rows = image.height;
  while (inked_rows > 0 &&
         row_is_blank(image.bits.data() + (inked_rows - 1) * row_bytes, row_bytes)) {
    --inked_rows;
  }
  long long kept = 0;
  if (inked_rows > 0) {
    kept = std::min<long long>(image.height, 0LL + inked_rows + std::max(keep_rows, 0));
  }
  image.height = static_cast<int>(kept);
  image.bits.resize(row_bytes * static_cast<std::size_t>(kept));
  return image;
}

}  // namespace kavru::printing
