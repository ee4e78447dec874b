#pragma once
// The paper a receipt is printed on: the roll's width, and a height that
// holds the whole document on one page, so that a receipt of any length
// comes out as one strip, neither cut into sheets nor shrunk.
namespace kavru::printing {

struct ReceiptPaper {
  double width_mm = 0;
  double height_mm = 0;
};

// The width, in CSS px, at which the engine lays a document out to print it
// on a roll `width_mm` wide.
double print_layout_width_px(double width_mm);

// The paper for a document `content_height_px` tall at that width.
ReceiptPaper receipt_paper(double width_mm, double content_height_px);

}  // namespace kavru::printing
