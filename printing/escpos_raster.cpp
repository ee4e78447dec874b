#include "printing/escpos_raster.h"

#include <algorithm>
#include <cstddef>

namespace kavru::printing {

namespace {

constexpr char kEsc = 0x1b;
constexpr char kGs = 0x1d;
constexpr int kDotsPerMm = 8;
constexpr int kSideMarginsMm = 8;

// ESC d 4 after ESC @, which sets the default line spacing of 1/6 inch:
// about 17 mm, past the 10 to 15 mm between head and cutter of the common
// 58 and 80 mm printers. ESC J would count in the printer's own motion unit,
// which differs between models (1/180 or 1/203 inch).
constexpr char kFeedLines = 4;

// GS V 0 and GS V 1: the plain cut every printer with a cutter takes. The
// feed-and-cut forms (GS V 65/66), which know the cutter's distance, are
// missing from many of the cheaper printers' firmware.
char cut_mode(Cut cut) { return cut == Cut::full ? 0 : 1; }

void append_u16(std::string& out, int value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
}

}  // namespace

int roll_dots(int width_mm) {
  if (width_mm == 80) return 576;
  if (width_mm == 58) return 384;
  const long long dots = (static_cast<long long>(width_mm) - kSideMarginsMm) * kDotsPerMm;
  return static_cast<int>(std::clamp<long long>(dots, 8, 8LL * kWidestRowBytes));
}

double print_width_mm(int width_mm) {
  return static_cast<double>(roll_dots(width_mm)) / kDotsPerMm;
}

std::string raster_receipt(const BitImage& image, Cut cut) {
  const auto row_bytes = static_cast<std::size_t>(image.row_bytes());
  if (row_bytes == 0 || image.height <= 0 ||
      image.bits.size() != row_bytes * static_cast<std::size_t>(image.height)) {
    return {};
  }
  const std::size_t sent_bytes = std::min<std::size_t>(row_bytes, kWidestRowBytes);
  const auto height = static_cast<std::size_t>(image.height);

  std::string out{kEsc, '@'};
  out.reserve(out.size() + (height / kBandRows + 1) * 8 + height * sent_bytes + 6);
  for (std::size_t top = 0; top < height; top += kBandRows) {
    const std::size_t rows = std::min<std::size_t>(kBandRows, height - top);
    out += {kGs, 'v', '0', 0};
    append_u16(out, static_cast<int>(sent_bytes));
    append_u16(out, static_cast<int>(rows));
    for (std::size_t y = top; y < top + rows; ++y) {
      const auto* row = reinterpret_cast<const char*>(image.bits.data() + y * row_bytes);
      out.append(row, sent_bytes);
    }
  }
  out += {kEsc, 'd', kFeedLines, kGs, 'V', cut_mode(cut)};
  return out;
}

}  // namespace kavru::printing
