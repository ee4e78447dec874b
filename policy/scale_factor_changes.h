#pragma once
// The scale factor the `scale-change` window event reports. GTK gives a
// window a whole-number scale; on X11 a fractional scale (125 %, 150 %)
// reaches the program as text scaling instead, through the Xft resolution
// (GTK's "gtk-xft-dpi": 1024 × dots per inch, 96 dots per inch unscaled),
// and the page is drawn at the product of the two.
#include <optional>

namespace kavru {

// 96 dots per inch as "gtk-xft-dpi" gives it: no text scaling.
inline constexpr int kUnscaledXftDpi = 96 * 1024;

// `xft_dpi` of 0 or less: the platform reports no resolution, so no text
// scaling; a `window_scale` below 1 is taken as 1.
double reported_scale_factor(int window_scale, int xft_dpi);

// The toolkit notifies both inputs also when they did not change, and a
// change of one may leave the product as it was: only a new factor is raised.
class ScaleFactorChanges {
 public:
  // `initial`: the factor when the window was made, which raises nothing.
  explicit ScaleFactorChanges(double initial) : last_(initial) {}

  // The factor to raise, or nothing when it is the one raised last.
  std::optional<double> changed_to(double factor);

 private:
  double last_;
};

}  // namespace kavru
