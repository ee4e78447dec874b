#include "printing/zpl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/zpl_reader.h"

namespace kavru::printing {
namespace {

using test::read_zpl_label;

// A label of one field at the top left, as zpl_label lays it out.
std::string label(int width, int height, int row_bytes, const std::string& data) {
  const std::string size = std::to_string(row_bytes * height);
  return "^XA\n^PW" + std::to_string(width) + "\n^LL" + std::to_string(height) + "\n^FO0,0^GFA," +
         size + "," + size + "," + std::to_string(row_bytes) + "," + data + "^FS\n^XZ";
}

BitImage rows_of(int width, const std::vector<std::vector<std::uint8_t>>& rows) {
  BitImage image{width, static_cast<int>(rows.size()), {}};
  for (const auto& row : rows) image.bits.insert(image.bits.end(), row.begin(), row.end());
  return image;
}

// A row of `count` copies of `byte`, then `last`.
std::vector<std::uint8_t> run(int count, std::uint8_t byte, std::uint8_t last) {
  std::vector<std::uint8_t> row(count, byte);
  row.push_back(last);
  return row;
}

// Dots with runs of every length, repeated rows and blank ones, so that the
// shorthands all come up.
BitImage runs_pattern(int width, int height) {
  BitImage image{width, height, {}};
  std::uint32_t state = 12345;
  std::vector<std::uint8_t> row(image.row_bytes());
  for (int y = 0; y < height; ++y) {
    state = state * 1103515245 + 12345;
    const unsigned kind = state >> 28;
    if (kind < 4 && y > 0) {
      // the row before, again
    } else if (kind < 6) {
      std::fill(row.begin(), row.end(), 0);
    } else {
      for (std::size_t x = 0; x < row.size();) {
        state = state * 1103515245 + 12345;
        const std::size_t length = 1 + (state >> 16) % 40;
        const auto byte = static_cast<std::uint8_t>((state >> 8) % 5 == 0 ? state >> 24 : 0);
        for (std::size_t i = 0; i < length && x < row.size(); ++i) row[x++] = byte;
      }
    }
    if (width % 8 != 0) row.back() &= static_cast<std::uint8_t>(0xff << (8 - width % 8));
    image.bits.insert(image.bits.end(), row.begin(), row.end());
  }
  return image;
}

const BitImage kBox = rows_of(12, {{0xff, 0xf0}, {0x80, 0x10}, {0x80, 0x10}, {0xff, 0xf0}});

TEST(Zpl, LabelsAreTheirDotsInHexWithTheRowShorthands) {
  struct Case {
    const char* what;
    BitImage image;
    std::string plain;
    std::string compressed;
  } cases[] = {
      {"hollow box", kBox, "FFF080108010FFF0", "IF,801,:IF,"},
      {"one dot", {1, 1, {0x80}}, "80", "8,"},
      {"blank rows", rows_of(16, {{0, 0}, {0xff, 0xff}, {0, 0}, {0, 0}}), "0000FFFF00000000",
       ",JF,:"},
      {"repeated rows", rows_of(8, {{0x81}, {0x81}, {0x81}, {0x81}, {0x18}}), "8181818118",
       "81:::18"},
      {"a width of 10 dots", rows_of(10, {{0xff, 0xc0}, {0x80, 0x40}, {0x00, 0x40}}),
       "FFC080400040", "FFC,804,004,"},
      {"runs of one and two stay digits", rows_of(32, {{0xff, 0x00, 0x00, 0x01}}), "FF000001",
       "FFK01"},
      {"a run of 19", rows_of(80, {run(9, 0xee, 0xe1)}), std::string(19, 'E') + "1", "YE1"},
      {"a run of 20", rows_of(80, {run(9, 0x33, 0x33)}), std::string(20, '3'), "g3"},
      {"a count of twenties and ones", rows_of(344, {run(42, 0xaa, 0xa5)}),
       std::string(85, 'A') + "5", "jKA5"},
      {"327 B's and a zero", rows_of(1312, {run(163, 0xbb, 0xb0)}), std::string(327, 'B') + "0",
       "vMB,"},
      {"counts past 400", rows_of(8 * 450, {run(449, 0xff, 0xf0)}), std::string(899, 'F') + "0",
       "zzjYF,"},
  };
  for (const auto& c : cases) {
    const int width = c.image.width;
    const int height = c.image.height;
    const int row_bytes = c.image.row_bytes();
    EXPECT_EQ(zpl_label(c.image, ZplRows::plain), label(width, height, row_bytes, c.plain))
        << c.what;
    EXPECT_EQ(zpl_label(c.image), label(width, height, row_bytes, c.compressed)) << c.what;
  }
}

TEST(Zpl, TheHollowBoxIsTheLabelOfTheReference) {
  EXPECT_EQ(zpl_label(kBox, ZplRows::plain),
            "^XA\n^PW12\n^LL4\n^FO0,0^GFA,8,8,2,FFF080108010FFF0^FS\n^XZ");
}

TEST(Zpl, LabelsReadBackAsTheirDots) {
  const struct {
    int width;
    int height;
  } sizes[] = {{1, 1}, {7, 3}, {8, 40}, {13, 17}, {203, 90}, {576, 200}, {812, 60}, {1700, 30}};
  for (const auto& size : sizes) {
    const BitImage image = runs_pattern(size.width, size.height);
    for (const ZplRows rows : {ZplRows::plain, ZplRows::compressed}) {
      const auto read = read_zpl_label(zpl_label(image, rows));
      ASSERT_TRUE(read.ok()) << size.width << "x" << size.height << ": " << read.error().message;
      EXPECT_EQ(read->width, image.width);
      EXPECT_EQ(read->height, image.height);
      EXPECT_EQ(read->bits, image.bits) << size.width << "x" << size.height;
    }
  }
}

TEST(Zpl, TheShorthandsMakeAPageSmall) {
  // A receipt-sized page of text is mostly white and rules.
  const BitImage page = runs_pattern(576, 800);
  EXPECT_LT(zpl_label(page).size() * 4, zpl_label(page, ZplRows::plain).size());
}

TEST(Zpl, AnImageOverOneFieldGoesAsFieldsOneUnderAnother) {
  // Rows all alike: each field starts its rows afresh, as a printer cannot
  // repeat a row of the field before.
  const int field_rows = kZplLargestField / 2;
  const int height = 2 * field_rows + 3;
  BitImage same{12, height, {}};
  for (int y = 0; y < height; ++y) same.bits.insert(same.bits.end(), {0x81, 0x00});
  const std::string full_field = "81," + std::string(field_rows - 1, ':');
  EXPECT_EQ(zpl_label(same),
            "^XA\n^PW12\n^LL100001\n"
            "^FO0,0^GFA,99998,99998,2," +
                full_field +
                "^FS\n"
                "^FO0,49999^GFA,99998,99998,2," +
                full_field +
                "^FS\n"
                "^FO0,99998^GFA,6,6,2,81,::^FS\n^XZ");

  const BitImage image = runs_pattern(16, height);
  for (const ZplRows rows : {ZplRows::plain, ZplRows::compressed}) {
    const std::string text = zpl_label(image, rows);
    EXPECT_NE(text.find("^FO0,49999^GFA,99998,99998,2,"), std::string::npos);
    const auto read = read_zpl_label(text);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->bits, image.bits);
  }
}

TEST(Zpl, RowsWiderThanAFieldTakesKeepTheirLeftPart) {
  const BitImage image = runs_pattern(8 * (kZplLargestField + 2) - 3, 2);
  const std::size_t row_bytes = image.row_bytes();
  const std::string text = zpl_label(image);
  EXPECT_TRUE(text.starts_with("^XA\n^PW799992\n^LL2\n^FO0,0^GFA,99999,99999,99999,")) << text;
  EXPECT_NE(text.find("^FO0,1^GFA,99999,99999,99999,"), std::string::npos);
  const auto read = read_zpl_label(text);
  ASSERT_TRUE(read.ok()) << read.error().message;
  std::vector<std::uint8_t> left(image.bits.begin(), image.bits.begin() + kZplLargestField);
  left.insert(left.end(), image.bits.begin() + static_cast<std::ptrdiff_t>(row_bytes),
              image.bits.begin() + static_cast<std::ptrdiff_t>(row_bytes + kZplLargestField));
  EXPECT_EQ(read->bits, left);
}

TEST(Zpl, NothingToPrintSendsNothing) {
  const BitImage images[] = {
      {},
      {576, 0, {}},
      {0, 10, {}},
      {16, 2, {0xff, 0xff, 0xff}},
      {16, 2, {0xff, 0xff, 0xff, 0xff, 0xff}},
      {16, -2, {}},
  };
  for (const auto& image : images) {
    EXPECT_EQ(zpl_label(image), "") << image.width << "x" << image.height;
    EXPECT_EQ(zpl_label(image, ZplRows::plain), "") << image.width << "x" << image.height;
  }
}

// The reader the tests trust is checked against labels written by hand, so
// that it and the encoder cannot agree on a misreading of the shorthands.
TEST(ZplReader, ReadsTheShorthandsAsThePrinterDoes) {
  struct Case {
    std::string label;
    BitImage image;
  } cases[] = {
      {label(12, 4, 2, "FFF08010:FFF0"), kBox},
      {label(12, 4, 2, "FFF0\n8010\n8010\nFFF0"), kBox},
      {label(12, 4, 2, "HFF0801,:!"),
       rows_of(12, {{0xff, 0xf0}, {0x80, 0x10}, {0x80, 0x10}, {0xff, 0xff}})},
      {label(1312, 1, 164, "vMB0"), rows_of(1312, {run(163, 0xbb, 0xb0)})},
      {label(1312, 1, 164, "MvB,"), rows_of(1312, {run(163, 0xbb, 0xb0)})},
      {label(8 * 450, 1, 450, "zzjYF0"), rows_of(8 * 450, {run(449, 0xff, 0xf0)})},
  };
  for (const auto& c : cases) {
    const auto read = read_zpl_label(c.label);
    ASSERT_TRUE(read.ok()) << c.label << ": " << read.error().message;
    EXPECT_EQ(read->width, c.image.width) << c.label;
    EXPECT_EQ(read->bits, c.image.bits) << c.label;
  }
}

TEST(ZplReader, RefusesWhatAPrinterWouldHaveToGuess) {
  const std::string bad[] = {
      label(12, 4, 2, ":FFF08010:FFF0"),  // no row to repeat
      label(12, 4, 2, "FFF08010:FFF"),    // a row short
      label(12, 4, 2, "FFF08010:FFF00"),  // a digit over
      label(12, 4, 2, "FFF0801:0FFF0"),   // ':' inside a row
      label(12, 4, 2, "FFF0801LFFF0"),    // a run into the next row
      label(12, 4, 2, "FFF08010:FFFI"),   // a count with no digit
      label(12, 4, 2, "FFF08010:FFfa"),   // lower case hex
      label(12, 3, 2, "FFF08010:FFF0"),   // more rows than c says
      "^XA\n^PW12\n^LL4\n^FO0,0^GFA,8,8,2,FFF08010:FFF0^FS\n",
      "^XA\n^PW12\n^LL4\n^FO0,0^GFA,6,8,2,FFF08010:FFF0^FS\n^XZ",
      "^XA\n^PW12\n^LL4\n^FO0,0^GFA,4,4,2,FFF08010^FS\n^FO0,1^GFA,4,4,2,8010FFF0^FS\n^XZ",
  };
  for (const auto& text : bad) EXPECT_FALSE(read_zpl_label(text).ok()) << text;
}

}  // namespace
}  // namespace kavru::printing
