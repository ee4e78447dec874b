#pragma once
// A receipt printed as one picture: the page rendered at the head's width,
// halftoned, and sent as ESC/POS raster bands, so that whatever the page
// shows (any script, any font, logos) prints as it looks.
#include <string>

#include "printing/halftone.h"

namespace kavru::printing {

// The dots a 203 dpi head (8 dots per mm) prints across a roll `width_mm`
// wide. The two common rolls have heads of their own sizes: 80 mm prints
// 576 dots (72 mm) and 58 mm prints 384 (48 mm). Other rolls lose 4 mm of
// margin on each side: (width_mm - 8) * 8 dots, at least 8.
int roll_dots(int width_mm);

// The width those dots cover, in mm: what a page is laid out on to be drawn
// dot for dot across the head.
double print_width_mm(int width_mm);

// The rows of one GS v 0 band. A printer that gathers a whole command before
// printing it must have room for it: 128 rows are 9 KiB at 576 dots and
// 6 KiB at 384, and keep yH at 0 for firmware that reads only yL.
inline constexpr int kBandRows = 128;

// GS v 0 counts a row's bytes in two bytes.
inline constexpr int kWidestRowBytes = 65535;

// What the cutter does at the end: cut through, or leave a tab of paper so
// that the receipt hangs on the roll until torn off.
enum class Cut { full, partial };

// ESC @, the image in GS v 0 bands of at most kBandRows rows, a feed that
// takes the last row past the cutter, and the cut. A row wider than
// kWidestRowBytes keeps its leftmost bytes (the caller renders at
// roll_dots(), far narrower). An image with no rows or no columns, or whose
// bits do not match its size, gives an empty string rather than a blank slip
// cut off: the caller sends nothing. trim_bottom() first makes a page
// without a dot such an image.
std::string raster_receipt(const BitImage& image, Cut cut);

}  // namespace kavru::printing
