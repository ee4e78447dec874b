#pragma once
// The receipt as a document: the page a web view shows, laid out with its
// print rules on one strip as wide as the roll and as tall as the page, and
// written as PDF with no dialog and no print server (the program sends it on
// itself, to a queue's driver or as raster to the printer).
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "common/result.h"
#include "shell/gtk/printing/print_setup.h"

namespace kavru::gtk {

// Measures the document, renders it `paper_width_mm` wide and calls `done`
// once, from the event loop: with the PDF, or with the reason there is none.
// A document that is gone before its PDF is whole gives no PDF: nothing of
// another document is ever handed on.
void render_receipt(PrintedView view, double paper_width_mm,
                    std::function<void(Result<std::string>)> done);

}  // namespace kavru::gtk
