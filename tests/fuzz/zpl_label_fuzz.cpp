// Any dots through zpl_label: the label must be plain text between ^XA and
// ^XZ, read back as exactly the dots, and be no longer with the shorthands
// than without; a malformed image must give nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "printing/zpl.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/zpl_reader.h"

namespace {

using kavru::fuzz::require;
using kavru::fuzz::take_choice;
using kavru::printing::BitImage;
using kavru::printing::ZplRows;

// Wide enough for a 4 inch head at 203 dpi, and tall enough that a wide
// image takes more than one field.
constexpr unsigned kWidestLabel = 1024;
constexpr unsigned kTallestLabel = 1024;

bool is_plain_text(const std::string& label) {
  return std::all_of(label.begin(), label.end(),
                     [](char c) { return c == '\n' || (c >= 0x20 && c <= 0x7e); });
}

void check_label(const std::string& label, const BitImage& image, ZplRows rows) {
  require(label.starts_with("^XA") && label.ends_with("^XZ"), "a label is ^XA ... ^XZ");
  require(is_plain_text(label), "a label is plain ASCII");
  const auto read = kavru::test::read_zpl_label(label);
  if (!read) std::fprintf(stderr, "%s\n", read.error().message.c_str());
  require(read.ok(), "a label reads back");
  require(read->width == image.width && read->height == image.height,
          "the label is the image's size");
  require(read->bits == image.bits, "the label holds the dots");
  if (rows == ZplRows::compressed) {
    require(label.size() <= kavru::printing::zpl_label(image, ZplRows::plain).size(),
            "the shorthands never make a label longer");
  }
}

}  // namespace

// Bytes: the width (two bytes), the height (two bytes), a choice (bit 0:
// plain rows), then the dots, row by row; they are repeated to fill the
// image, so that a short input makes a tall one and rows repeat.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const unsigned width_low = take_choice(input);
  const unsigned width_high = take_choice(input);
  const unsigned height_low = take_choice(input);
  const unsigned height_high = take_choice(input);
  const unsigned choice = take_choice(input);
  const ZplRows rows = (choice & 1) ? ZplRows::plain : ZplRows::compressed;

  // The same bytes taken as a bit image of any shape must never be read
  // past; only a well-formed one makes a label.
  const BitImage raw{static_cast<int>(width_low) - 8, static_cast<int>(height_low) - 8,
                     std::vector<std::uint8_t>(input.begin(), input.end())};
  const std::string raw_label = kavru::printing::zpl_label(raw, rows);
  const bool raw_fits = raw.height > 0 && raw.row_bytes() > 0 &&
                        raw.bits.size() == static_cast<std::size_t>(raw.row_bytes()) * raw.height;
  require(raw_label.empty() == !raw_fits, "only a well-formed bit image makes a label");
  if (raw_fits) check_label(raw_label, raw, rows);

  if (input.empty()) return 0;
  BitImage image{1 + static_cast<int>((width_low | width_high << 8) % kWidestLabel),
                 1 + static_cast<int>((height_low | height_high << 8) % kTallestLabel),
                 {}};
  const auto row_bytes = static_cast<std::size_t>(image.row_bytes());
  image.bits.resize(row_bytes * static_cast<std::size_t>(image.height));
  for (std::size_t i = 0; i < image.bits.size(); ++i) {
    image.bits[i] = static_cast<std::uint8_t>(input[i % input.size()]);
  }
  // The dots past the width are blank, as halftone leaves them.
  if (const int used = image.width % 8; used != 0) {
    for (std::size_t i = row_bytes - 1; i < image.bits.size(); i += row_bytes) {
      image.bits[i] &= static_cast<std::uint8_t>(0xff << (8 - used));
    }
  }
  check_label(kavru::printing::zpl_label(image, rows), image, rows);
  return 0;
}
