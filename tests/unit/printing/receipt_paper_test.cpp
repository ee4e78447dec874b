#include "printing/receipt_paper.h"

#include <gtest/gtest.h>

namespace kavru::printing {
namespace {

// The engine lays a page out 1.25 CSS px per point of paper.
constexpr double kPxPerMm = 1.25 * 72.0 / 25.4;

TEST(ReceiptPaper, LayoutWidthFollowsTheRoll) {
  EXPECT_NEAR(print_layout_width_px(80), 283.46, 0.01);
  EXPECT_NEAR(print_layout_width_px(58), 205.51, 0.01);
}

TEST(ReceiptPaper, HoldsTheWholeDocumentWithLittlePaperAfterIt) {
  for (double height_px : {0.0, 10.0, 500.0, 1234.5, 9000.0}) {
    auto paper = receipt_paper(80, height_px);
    EXPECT_EQ(paper.width_mm, 80);
    double content_mm = height_px / kPxPerMm;
    EXPECT_GE(paper.height_mm, content_mm + 2) << height_px;
    EXPECT_LE(paper.height_mm, std::max(20.0, content_mm + 5)) << height_px;
  }
}

}  // namespace
}  // namespace kavru::printing
