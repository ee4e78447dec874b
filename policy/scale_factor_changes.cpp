/*
 * Multiplies the two scales, and passes a factor on only when it differs from the last.
 */
#include "policy/scale_factor_changes.h"

#include <algorithm>

namespace kavru {

double reported_scale_factor(int window_scale, int xft_dpi) {
  // An xft_dpi of 122880 gives 122880 / 98304 = 1.25, so a window scale of 2 reports 2.5.
  const double text_scaling = xft_dpi > 0 ? static_cast<double>(xft_dpi) / kUnscaledXftDpi : 1.0;
  return std::max(window_scale, 1) * text_scaling;
}

std::optional<double> ScaleFactorChanges::changed_to(double factor) {
  if (factor == last_) return std::nullopt;
  last_ = factor;
  return factor;
}

}  // namespace kavru
