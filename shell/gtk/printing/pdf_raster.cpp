#include "shell/gtk/printing/pdf_raster.h"

#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/glib/glib_ptr.h"
#include "shell/gtk/glib/gobject_ptr.h"

namespace kavru::gtk {

namespace {

// Rows drawn at a time, so that a long receipt never needs one colour
// surface the size of the whole strip (a 5 m strip at 8 dots per mm).
constexpr int kTileRows = 2048;
// The tallest strip drawn: 5 m at 8 dots per mm, with room to spare.
constexpr int kMostRows = 48000;

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct FontOptionsRelease {
  void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};

}  // namespace

Result<printing::GrayImage> render_pdf(std::string_view pdf, int dots) {
  if (dots <= 0) return Error{"the printer has no width"};
  // `pdf` outlives these bytes and the document, which are released first.
  GBytesPtr bytes(g_bytes_new_static(pdf.data(), pdf.size()));
  GError* raw_error = nullptr;
  auto document = GObjectPtr<PopplerDocument>::adopt(
      poppler_document_new_from_bytes(bytes.get(), nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!document) {
    return Error{std::string("the receipt could not be read (") +
                 (error ? error->message : "unknown error") + ")"};
  }
  const int pages = poppler_document_get_n_pages(document.get());
  if (pages < 1) return Error{"the receipt has no page"};
  // Every page, one under the other: a receipt the engine spread over
  // several pages is still one strip, never cut off after its first page.
  struct Placed {
    GObjectPtr<PopplerPage> page;
    double scale = 0;
    int top = 0;
    int rows = 0;
  };
  std::vector<Placed> placed;
  int rows = 0;
  for (int index = 0; index < pages; ++index) {
    auto page = GObjectPtr<PopplerPage>::adopt(poppler_document_get_page(document.get(), index));
    if (!page)
      return Error{"the receipt's page " + std::to_string(index + 1) + " could not be read"};
    double width_pt = 0, height_pt = 0;
    poppler_page_get_size(page.get(), &width_pt, &height_pt);
    if (!(width_pt > 0) || !(height_pt > 0)) return Error{"the receipt's page has no size"};
    const double scale = dots / width_pt;
    const double page_rows = std::ceil(height_pt * scale);
    if (!(page_rows + rows <= kMostRows)) return Error{"the receipt is longer than 5 m"};
    placed.push_back({std::move(page), scale, rows, std::max(1, static_cast<int>(page_rows))});
    rows += placed.back().rows;
  }

  printing::GrayImage image;
  image.width = dots;
  image.height = rows;
  image.pixels.assign(static_cast<std::size_t>(dots) * static_cast<std::size_t>(rows), 255);

  std::unique_ptr<cairo_font_options_t, FontOptionsRelease> fonts(cairo_font_options_create());
  cairo_font_options_set_antialias(fonts.get(), CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(fonts.get(), CAIRO_HINT_STYLE_FULL);
  for (const Placed& page : placed) {
    for (int top = 0; top < page.rows; top += kTileRows) {
      const int tile_rows = std::min(kTileRows, page.rows - top);
      std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
          cairo_image_surface_create(CAIRO_FORMAT_RGB24, dots, tile_rows));
      if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return Error{"no memory to draw the receipt"};
      }
      std::unique_ptr<cairo_t, ContextRelease> cr(cairo_create(surface.get()));
      cairo_set_source_rgb(cr.get(), 1, 1, 1);
      cairo_paint(cr.get());
      cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
      cairo_set_font_options(cr.get(), fonts.get());
      cairo_translate(cr.get(), 0, -top);
      cairo_scale(cr.get(), page.scale, page.scale);
      poppler_page_render_for_printing(page.page.get(), cr.get());
      cairo_surface_flush(surface.get());
      const unsigned char* data = cairo_image_surface_get_data(surface.get());
      const int stride = cairo_image_surface_get_stride(surface.get());
      for (int y = 0; y < tile_rows; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        std::uint8_t* out =
            image.pixels.data() + static_cast<std::size_t>(page.top + top + y) * dots;
        for (int x = 0; x < dots; ++x) {
          const std::uint32_t pixel = row[x];
          const unsigned r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
          // Luma as the eye weighs the three colours (ITU-R BT.601).
          out[x] = static_cast<std::uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
        }
      }
    }
  }
  return image;
}

}  // namespace kavru::gtk
