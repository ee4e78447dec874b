/*
 * Checks how a one-bit image becomes the bytes of a receipt: an initialise, one or more raster
 * bands, a feed and a cut. A single dot is compared byte for byte, while larger images go through
 * read_bands, which takes the stream apart again so that band heights and the joined data can be
 * held against the source image. The dot width of a paper roll is checked on its own, and an image
 * that cannot be printed must give no bytes.
 */
#include "printing/escpos_raster.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace kavru::printing {
namespace {

const std::string kInit("\x1b@", 2);
const std::string kFeed("\x1b\x64\x04", 3);
// The length is passed because these bytes end in a zero, which a constructor taking only a C
// string would drop.
const std::string kFullCut("\x1d\x56\x00", 3);
const std::string kPartialCut("\x1d\x56\x01", 3);

struct Band {
  int row_bytes;
  int rows;
};

// The GS v 0 bands between the initialise and the feed, with their data
// joined; fails the test on anything else there.
std::vector<Band> read_bands(const std::string& bytes, std::string& data) {
  std::vector<Band> bands;
  std::size_t at = kInit.size();
  // Both cuts are three bytes long, so the size of kFullCut also serves for streams that end in a
  // partial cut.
  const std::size_t end = bytes.size() - kFeed.size() - kFullCut.size();
  while (at < end) {
    EXPECT_EQ(bytes.substr(at, 4), std::string("\x1d\x76\x30\x00", 4)) << at;
    // The EXPECT above does not leave the loop, so a short stream has to end it here, before
    // header bytes 4 to 7 are read.
    if (bytes.size() < at + 8) break;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    // Both counts are sent low byte first: 0x40 0x02 is 0x40 | 0x02 << 8 = 576.
    Band band{byte(4) | byte(5) << 8, byte(6) | byte(7) << 8};
    const std::size_t size = static_cast<std::size_t>(band.row_bytes) * band.rows;
    data += bytes.substr(at + 8, size);
    at += 8 + size;
    bands.push_back(band);
  }
  EXPECT_EQ(at, end);
  return bands;
}

BitImage pattern(int width, int height) {
  BitImage image{width, height, {}};
  for (int i = 0; i < image.row_bytes() * height; ++i) {
    // Cut to a byte, i * 31 + 7 repeats only after 256 steps because 31 is odd, so neighbouring
    // bytes always differ.
    image.bits.push_back(static_cast<std::uint8_t>(i * 31 + 7));
  }
  return image;
}

TEST(EscposRaster, RollDotsFollowTheHead) {
  struct Case {
    int width_mm;
    int dots;
  } cases[] = {
      {80, 576}, {58, 384}, {20, 96}, {57, 392}, {76, 544},    {112, 832},        {210, 1616},
      {9, 8},    {8, 8},    {0, 8},   {-40, 8},  {INT_MIN, 8}, {INT_MAX, 524280},
  };
  // Apart from 58 mm, the wider rolls lose 8 mm and get eight dots for each millimetre left: 57
  // gives 49 * 8 = 392. Zero and negative widths still give one byte of dots, and INT_MAX stops at
  // 65535 * 8 = 524280, the most a two-byte count of row bytes can hold.
  for (const auto& c : cases) {
    EXPECT_EQ(roll_dots(c.width_mm), c.dots) << c.width_mm;
    EXPECT_EQ(roll_dots(c.width_mm) % 8, 0);
  }
  // A page laid out this wide is drawn one dot per dot.
  EXPECT_DOUBLE_EQ(print_width_mm(80), 72.0);
  EXPECT_DOUBLE_EQ(print_width_mm(58), 48.0);
}

TEST(EscposRaster, OneDotReceipt) {
  const BitImage dot{1, 1, {0x80}};
  const std::string band("\x1d\x76\x30\x00\x01\x00\x01\x00\x80", 9);
  EXPECT_EQ(raster_receipt(dot, Cut::full), kInit + band + kFeed + kFullCut);
  EXPECT_EQ(raster_receipt(dot, Cut::partial), kInit + band + kFeed + kPartialCut);
}

TEST(EscposRaster, TallImagesGoInBandsThatJoinBackToTheImage) {
  struct Case {
    int width;
    int height;
    std::vector<int> band_rows;
  } cases[] = {
      {576, 1, {1}},
      {13, kBandRows - 1, {kBandRows - 1}},
      {384, kBandRows, {kBandRows}},
      {576, kBandRows + 1, {kBandRows, 1}},
      {9, 3 * kBandRows, {kBandRows, kBandRows, kBandRows}},
      {576, 1000, {128, 128, 128, 128, 128, 128, 128, 104}},
  };
  for (const auto& c : cases) {
    const BitImage image = pattern(c.width, c.height);
    const std::string bytes = raster_receipt(image, Cut::partial);
    // read_bands skips the initialise, feed and cut by size alone, so their content is checked
    // before it runs.
    ASSERT_TRUE(bytes.starts_with(kInit));
    ASSERT_TRUE(bytes.ends_with(kFeed + kPartialCut));
    std::string data;
    std::vector<int> rows;
    for (const Band& band : read_bands(bytes, data)) {
      EXPECT_EQ(band.row_bytes, image.row_bytes());
      rows.push_back(band.rows);
    }
    EXPECT_EQ(rows, c.band_rows) << c.width << "x" << c.height;
    EXPECT_EQ(data, std::string(image.bits.begin(), image.bits.end()));
  }
}

TEST(EscposRaster, RowsWiderThanTheCommandTakesKeepTheirLeftPart) {
  // These rows have 8 * kWidestRowBytes + 13 dots, so they take kWidestRowBytes + 2 bytes, two
  // more than one command can carry.
  const BitImage image = pattern(8 * (kWidestRowBytes + 2) - 3, 2);
  const std::string bytes = raster_receipt(image, Cut::full);
  std::string data;
  const auto bands = read_bands(bytes, data);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].row_bytes, kWidestRowBytes);
  const std::size_t row_bytes = image.row_bytes();
  const std::string bits(image.bits.begin(), image.bits.end());
  // The second row starts at row_bytes in the source, not at kWidestRowBytes; the two bytes cut
  // from the first row must not slide into it.
  EXPECT_EQ(data, bits.substr(0, kWidestRowBytes) + bits.substr(row_bytes, kWidestRowBytes));
}

TEST(EscposRaster, NothingToPrintSendsNothing) {
  const BitImage images[] = {
      {},
      {576, 0, {}},
      {0, 10, {}},
      {16, 2, {0xff, 0xff, 0xff}},
      {16, 2, {0xff, 0xff, 0xff, 0xff, 0xff}},
      {16, -2, {}},
  };
  // Sixteen dots by two rows need exactly 2 * 2 = 4 bytes, so both 3 and 5 are refused. The empty
  // string means that not even a feed or cut is sent.
  for (const auto& image : images) {
    EXPECT_EQ(raster_receipt(image, Cut::full), "") << image.width << "x" << image.height;
  }
}

}  // namespace
}  // namespace kavru::printing
