#pragma once
// A receipt's PDF as the dots a thermal printer prints: its pages drawn at the
// printer's resolution, through poppler. Blocking and CPU-bound: call from a
// worker thread.
#include <string_view>

#include "common/result.h"
#include "printing/gray_image.h"

namespace kavru::gtk {

// Every page of `pdf`, in order one under the other, scaled to `dots`
// across, in grey on white: one strip. Text
// and lines are drawn without anti-aliasing, so that they come out as whole
// dots (sharp after the threshold); pictures keep their tones for dithering.
Result<printing::GrayImage> render_pdf(std::string_view pdf, int dots);

}  // namespace kavru::gtk
