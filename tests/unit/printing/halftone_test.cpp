/*
 * Checks the path from a gray page to the one-bit image that is printed: halftone turns pixels
 * into packed black dots, and trim_bottom cuts the blank rows below the last ink. page_of builds a
 * page from a function of the coordinates, and black_at and black_share read the packed result
 * back by dot and by area. Malformed input to either step must give an image without rows or
 * bytes.
 */
#include "printing/halftone.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>

namespace kavru::printing {
namespace {

// Pixels are appended row by row from the top. gray must return 0 to 255, since the cast keeps
// only the low byte.
GrayImage page_of(int width, int height, const std::function<int(int, int)>& gray) {
  GrayImage page{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) page.pixels.push_back(static_cast<std::uint8_t>(gray(x, y)));
  }
  return page;
}

// The leftmost dot of a row is the top bit of its first byte: x = 10 is byte 1 with the mask 0x80
// >> 2 = 0x20. Rows start at multiples of row_bytes, so their padding is stepped over.
bool black_at(const BitImage& image, int x, int y) {
  return image.bits[y * image.row_bytes() + x / 8] & (0x80 >> (x % 8));
}

// The area leaves out x1 and y1 themselves, and must not be empty because its size is the divisor.
double black_share(const BitImage& image, int x0, int y0, int x1, int y1) {
  int black = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) black += black_at(image, x, y);
  }
  return static_cast<double>(black) / ((x1 - x0) * (y1 - y0));
}

TEST(Halftone, DotsAreRowsOfBytesLeftmostFirstWithBlankPadding) {
  struct Case {
    GrayImage page;
    std::vector<std::uint8_t> bits;
  } cases[] = {
      {{1, 1, {0}}, {0x80}},
      {{1, 1, {255}}, {0x00}},
      {{8, 1, {0, 255, 255, 255, 255, 255, 255, 0}}, {0x81}},
      {{9, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}}, {0xff, 0x80}},
      {{10, 2, {0,   255, 255, 255, 255, 255, 255, 255, 255, 0,  //
                255, 255, 255, 255, 255, 255, 255, 255, 0,   255}},
       {0x80, 0x40, 0x00, 0x80}},
  };
  // In the ten-dot case each row takes two bytes. Dot 9 of the upper row is 0x40 in its second
  // byte, and the six bits after it are padding that must stay zero.
  for (const auto& c : cases) {
    BitImage image = halftone(c.page);
    EXPECT_EQ(image.width, c.page.width);
    EXPECT_EQ(image.height, c.page.height);
    EXPECT_EQ(image.bits, c.bits) << c.page.width << "x" << c.page.height;
  }
}

TEST(Halftone, NearBlackAndNearWhitePrintAsTheyAreWhateverSurroundsThem) {
  // Every value, scattered among grays that carry plenty of error.
  const GrayImage page =
      page_of(61, 47, [](int x, int y) { return (x * 37 + y * 101 + x * y) % 256; });
  const BitImage image = halftone(page);
  // Stops here on a wrong height, since the loop below would otherwise index past the end of the
  // bits.
  ASSERT_EQ(image.height, page.height);
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const int gray = page.pixels[y * page.width + x];
      // Grays between the two limits are left out, because their dot depends on the error carried
      // in from their neighbours.
      if (gray <= kInkAtMost || gray >= kPaperAtLeast) {
        EXPECT_EQ(black_at(image, x, y), gray <= kInkAtMost) << x << "," << y << " " << gray;
      }
    }
  }
}

TEST(Halftone, OffWhitePaperAndNearBlackInkStayClean) {
  // Diffusing their small errors would sprinkle dots over a tinted
  // background and holes into heavy type.
  for (int gray : {1, 30, kInkAtMost, kPaperAtLeast, 230, 254}) {
    const BitImage image = halftone(page_of(64, 64, [&](int, int) { return gray; }));
    EXPECT_EQ(black_share(image, 0, 0, 64, 64), gray <= kInkAtMost ? 1.0 : 0.0) << gray;
  }
}

TEST(Halftone, GraysKeepTheirToneAsADither) {
  for (int gray : {kInkAtMost + 1, 96, 128, 160, kPaperAtLeast - 1}) {
    const BitImage image = halftone(page_of(96, 96, [&](int, int) { return gray; }));
    // The black share should match the darkness of the gray: 96 gives 1 - 96 / 255, about 0.62.
    // The first and last values of the list are the outermost grays that are still dithered.
    EXPECT_NEAR(black_share(image, 0, 0, 96, 96), 1 - gray / 255.0, 0.02) << gray;
  }
  // A gray one pixel wide, between white paper, is dithered down its length
  // rather than losing its error to the paper.
  const BitImage line = halftone(page_of(3, 400, [](int x, int) { return x == 1 ? 128 : 255; }));
  EXPECT_NEAR(black_share(line, 1, 0, 2, 400), 0.5, 0.02);
  EXPECT_EQ(black_share(line, 0, 0, 1, 400), 0.0);
  EXPECT_EQ(black_share(line, 2, 0, 3, 400), 0.0);
}

TEST(Halftone, AVeryTallPageIsHalftonedRowByRow) {
  const BitImage image = halftone(page_of(1, 200000, [](int, int y) { return y % 2 ? 0 : 128; }));
  ASSERT_EQ(image.height, 200000);
  ASSERT_EQ(image.bits.size(), 200000u);
  // The odd rows are pure black and must stay so whatever error the gray row above hands down. One
  // dot a row also means one byte a row, hence the 200000 bytes.
  for (int y = 1; y < image.height; y += 2) ASSERT_TRUE(black_at(image, 0, y)) << y;
}

TEST(Halftone, AMalformedPageGivesNothing) {
  const GrayImage pages[] = {
      {},
      {0, 5, {}},
      {5, 0, {}},
      {-1, 1, {0}},
      {1, -1, {0}},
      {3, 2, {0, 0, 0, 0, 0}},
      {2, 3, {0, 0, 0, 0, 0, 0, 0}},
      {INT_MAX, INT_MAX, {0}},
  };
  // The 3 by 2 page has five pixels instead of six and the 2 by 3 page seven. INT_MAX by INT_MAX
  // does not fit an int, so the size has to be compared in a wider type.
  for (const auto& page : pages) {
    const BitImage image = halftone(page);
    EXPECT_EQ(image.width, 0) << page.width << "x" << page.height;
    EXPECT_EQ(image.height, 0);
    EXPECT_TRUE(image.bits.empty());
  }
}

TEST(Halftone, RowBytesCoverTheWidthWithoutOverflow) {
  struct Case {
    int width;
    int bytes;
  } cases[] = {{-8, 0}, {0, 0}, {1, 1}, {7, 1}, {8, 1}, {9, 2}, {576, 72}, {INT_MAX, 268435456}};
  // Adding 7 to INT_MAX before dividing would overflow an int; 2147483647 / 8 rounded up is
  // 268435456. A negative width counts as zero bytes.
  for (const auto& c : cases) EXPECT_EQ((BitImage{c.width, 0, {}}.row_bytes()), c.bytes) << c.width;
}

// Ten rows of twelve dots, with ink in the rows given.
BitImage inked_rows(std::initializer_list<int> rows) {
  BitImage image{12, 10, std::vector<std::uint8_t>(20, 0)};
  // Each row is two bytes, so this is its second byte, and 0x10 there is dot 8 + 3 = 11, the last
  // real one. Ink is therefore missed by a search that stops short of the row's end.
  for (int row : rows) image.bits[row * 2 + 1] = 0x10;
  return image;
}

TEST(Halftone, TrimBottomKeepsTheContentAndAMargin) {
  struct Case {
    BitImage image;
    int keep_rows;
    int height;
  } cases[] = {
      {inked_rows({2}), 3, 6},     {inked_rows({2}), 0, 3},    {inked_rows({2}), -4, 3},
      {inked_rows({0, 2}), 7, 10}, {inked_rows({2}), 100, 10}, {inked_rows({9}), 0, 10},
      {inked_rows({0}), 1, 2},     {inked_rows({}), 5, 0},     {BitImage{12, 0, {}}, 5, 0},
  };
  // The height kept is the last inked row plus one plus the margin, held to the image's own
  // height: ink in row 2 gives 6 with a margin of 3 and 10 with 100. A negative margin counts as
  // zero, and a page without ink keeps no rows at all.
  for (const auto& c : cases) {
    const BitImage trimmed = trim_bottom(c.image, c.keep_rows);
    EXPECT_EQ(trimmed.height, c.height) << c.keep_rows;
    EXPECT_EQ(trimmed.width, 12);
    ASSERT_EQ(trimmed.bits.size(), 2u * c.height);
    EXPECT_TRUE(std::equal(trimmed.bits.begin(), trimmed.bits.end(), c.image.bits.begin()));
  }
}

TEST(Halftone, TrimBottomOfAMalformedImageGivesNothing) {
  const BitImage images[] = {
      {12, 10, std::vector<std::uint8_t>(19, 0xff)},
      {12, 10, std::vector<std::uint8_t>(21, 0xff)},
      {12, -1, {}},
      {0, 3, {0xff}},
  };
  // Twelve dots by ten rows need 20 bytes, so 19 and 21 are both refused although they are full of
  // ink.
  for (const auto& image : images) {
    const BitImage trimmed = trim_bottom(image, 4);
    EXPECT_EQ(trimmed.height, 0);
    EXPECT_TRUE(trimmed.bits.empty());
  }
}

}  // namespace
}  // namespace kavru::printing
