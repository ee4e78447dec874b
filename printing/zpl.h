#pragma once
// Label printers take ZPL rather than ESC/POS. The page, halftoned as for a
// receipt, goes as one label whose dots are graphic fields (^GF) in ASCII
// hex, the form every printer and emulation that speaks ZPL reads.
#include <string>

#include "printing/halftone.h"

namespace kavru::printing {

// A graphic field counts its bytes, and each row's, in at most five digits.
inline constexpr int kZplLargestField = 99999;

// How a field's rows are written. `compressed` uses the shorthands of the
// ASCII form: ':' for a row the same as the one before, ',' for the zeros
// that end a row, and a count before a run of one hex digit (G to Y for 1 to
// 19, g to z for 20 to 400, added up). A label is then a fraction of its
// plain size, and a receipt-sized page goes over a serial line in time.
// `plain` writes every byte as two hex digits.
enum class ZplRows { compressed, plain };

// One label the size of the image: ^XA, ^PW<width>, ^LL<rows>, the dots at
// the label's top left as ^FO0,0^GFA,c,c,d,<data>^FS, and ^XZ, with d =
// row_bytes() and c = d x rows (the A form's b counts the image's bytes, so
// it is c with or without the shorthands). One field holds at most
// kZplLargestField bytes: a taller image goes as fields one under another,
// each starting at ^FO0,<its top row>. A row wider than kZplLargestField
// bytes keeps its leftmost bytes (label heads are far narrower). An image
// with no rows or no columns, or whose bits do not match its size, gives an
// empty string: the caller sends nothing.
std::string zpl_label(const BitImage& bits, ZplRows rows = ZplRows::compressed);

}  // namespace kavru::printing
