/*
 * Picks the customer display's monitor in a single pass that remembers the largest usable area so
 * far.
 */
#include "policy/customer_monitor.h"

#include <cstdint>

namespace kavru::customer {

std::optional<std::size_t> choose_monitor(const std::vector<MonitorArea>& monitors,
                                          std::optional<std::size_t> main_monitor) {
  const std::size_t cashier = main_monitor.value_or(0);
  std::optional<std::size_t> chosen;
  std::int64_t chosen_area = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (i == cashier) continue;
    const MonitorArea& monitor = monitors[i];
    if (monitor.width <= 0 || monitor.height <= 0) continue;
    // Widened before multiplying, so the product cannot overflow int.
    const std::int64_t area = std::int64_t{monitor.width} * monitor.height;
    // Strictly greater keeps the first of equals: a second 1920x1080 monitor does not replace the
    // first.
    if (area > chosen_area) {
      chosen = i;
      chosen_area = area;
    }
  }
  return chosen;
}

}  // namespace kavru::customer
