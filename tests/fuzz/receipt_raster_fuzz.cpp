// A rendered page through halftone, trim_bottom and raster_receipt: the bands
// sent must read back as exactly the dots, in bands the printer takes, between
// the initialise and the cut; and a malformed image must give nothing.
#include <algorithm>
#include <string>
#include <string_view>

#include "printing/escpos_raster.h"
#include "printing/halftone.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using kavru::fuzz::require;
using kavru::fuzz::take_choice;
using kavru::printing::BitImage;
using kavru::printing::Cut;

constexpr int kWidestPage = 1024;
constexpr int kTallestPage = 4096;

bool black_at(const BitImage& image, int x, int y) {
  return image.bits[static_cast<std::size_t>(y) * image.row_bytes() + x / 8] & (0x80 >> (x % 8));
}

bool row_is_blank(const BitImage& image, int y) {
  const auto begin = image.bits.begin() + static_cast<std::ptrdiff_t>(y) * image.row_bytes();
  return std::all_of(begin, begin + image.row_bytes(), [](auto byte) { return byte == 0; });
}

// Reads the receipt back the way a printer would: the initialise, GS v 0
// bands of one width, then the feed and the cut.
void check_receipt(const std::string& bytes, const BitImage& image, Cut cut) {
  const std::string_view init("\x1b@", 2);
  const std::string ending{'\x1b', 'd', '\x04', '\x1d', 'V', cut == Cut::full ? '\0' : '\1'};
  require(bytes.starts_with(init), "a receipt starts with ESC @");
  require(bytes.ends_with(ending), "a receipt ends with the feed and the cut");
  std::string_view rest(bytes);
  rest.remove_prefix(init.size());
  rest.remove_suffix(ending.size());
  std::string dots;
  int rows = 0;
  while (!rest.empty()) {
    require(rest.size() >= 8 && rest.substr(0, 4) == std::string_view("\x1dv0\0", 4),
            "between them there are GS v 0 bands only");
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    const int row_bytes = byte(4) | byte(5) << 8;
    const int band_rows = byte(6) | byte(7) << 8;
    require(row_bytes == image.row_bytes(), "every band is as wide as the image");
    require(band_rows >= 1 && band_rows <= kavru::printing::kBandRows,
            "a band holds 1 to kBandRows rows");
    const std::size_t size = static_cast<std::size_t>(row_bytes) * band_rows;
    require(rest.size() >= 8 + size, "a band's data is all there");
    dots.append(rest.substr(8, size));
    rest.remove_prefix(8 + size);
    rows += band_rows;
  }
  require(rows == image.height, "the bands hold every row");
  require(dots == std::string(image.bits.begin(), image.bits.end()), "the bands hold the dots");
}

}  // namespace

// Bytes: the page's width (two bytes), the rows of margin kept, a choice
// (bit 0: partial cut, bit 1: one pixel short), then the pixels, row by row.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const unsigned low = take_choice(input);
  const unsigned high = take_choice(input);
  const int width = 1 + static_cast<int>((low | high << 8) % kWidestPage);
  const int keep_rows = static_cast<int>(take_choice(input)) - 16;
  const unsigned choice = take_choice(input);
  const Cut cut = (choice & 1) ? Cut::partial : Cut::full;
  const bool short_one = choice & 2;

  // The same bytes taken as a bit image of any shape must never be read
  // past; only a well-formed one prints.
  const BitImage raw{width - 8, static_cast<int>(high) - 8,
                     std::vector<std::uint8_t>(input.begin(), input.end())};
  const std::string raw_receipt = kavru::printing::raster_receipt(raw, cut);
  const bool raw_fits = raw.height > 0 && raw.row_bytes() > 0 &&
                        raw.bits.size() == static_cast<std::size_t>(raw.row_bytes()) * raw.height;
  require(raw_receipt.empty() == !raw_fits, "only a well-formed bit image prints");
  if (raw_fits) check_receipt(raw_receipt, raw, cut);

  const int height = std::min<int>(static_cast<int>(input.size() / width), kTallestPage);
  kavru::printing::GrayImage page{width, height, {}};
  page.pixels.assign(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(width) * height);
  if (short_one && !page.pixels.empty()) page.pixels.pop_back();
  const bool well_formed = height > 0 && !short_one;

  const BitImage image = kavru::printing::halftone(page);
  if (!well_formed) {
    require(image.width == 0 && image.height == 0 && image.bits.empty(),
            "a malformed page halftones to nothing");
    return 0;
  }
  require(image.width == width && image.height == height, "the dots are the page's size");
  require(image.bits.size() == static_cast<std::size_t>(image.row_bytes()) * height,
          "the dots fill whole rows");
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < image.row_bytes() * 8; ++x) {
      if (x >= width) {
        require(!black_at(image, x, y), "the padding after a row is blank");
        continue;
      }
      const int gray = page.pixels[static_cast<std::size_t>(y) * width + x];
      if (gray <= kavru::printing::kInkAtMost) require(black_at(image, x, y), "ink prints");
      if (gray >= kavru::printing::kPaperAtLeast) require(!black_at(image, x, y), "paper stays");
    }
  }

  const BitImage trimmed = kavru::printing::trim_bottom(image, keep_rows);
  int inked = height;
  while (inked > 0 && row_is_blank(image, inked - 1)) --inked;
  const int expected = inked == 0 ? 0 : std::min(height, inked + std::max(keep_rows, 0));
  require(trimmed.width == width && trimmed.height == expected,
          "trimming keeps the ink and at most keep_rows blank rows");
  require(std::equal(trimmed.bits.begin(), trimmed.bits.end(), image.bits.begin()) &&
              trimmed.bits.size() == static_cast<std::size_t>(image.row_bytes()) * expected,
          "trimming keeps the top rows as they were");

  const std::string receipt = kavru::printing::raster_receipt(trimmed, cut);
  require(receipt.empty() == (trimmed.height == 0), "only a blank page sends nothing");
  if (!receipt.empty()) check_receipt(receipt, trimmed, cut);
  return 0;
}
