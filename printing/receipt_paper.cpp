#include "printing/receipt_paper.h"

#include <algorithm>
#include <cmath>

namespace kavru::printing {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// WebKit lays a printed page out this many CSS px per point of paper (its
// minimum shrink factor), so a page is drawn at 0.8 pt per CSS px.
constexpr double kLayoutPxPerPoint = 1.25;
// Room for rounding between the measure and the engine's own layout, so
// that the last line never spills onto a second page.
constexpr double kSlackMm = 3.0;
// A page too short for the print dialog's machinery to take.
constexpr double kShortestMm = 20.0;

}  // namespace

double print_layout_width_px(double width_mm) {
  return width_mm * kPointsPerMm * kLayoutPxPerPoint;
}

ReceiptPaper receipt_paper(double width_mm, double content_height_px) {
  double content_mm = std::max(0.0, content_height_px) / kLayoutPxPerPoint / kPointsPerMm;
  return {width_mm, std::max(kShortestMm, std::ceil(content_mm + kSlackMm))};
}

}  // namespace kavru::printing
