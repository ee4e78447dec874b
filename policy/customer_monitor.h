#pragma once
// Which monitor the customer display goes on: the largest one the main
// window is not on. Plain data in, one answer out; the platform lists its
// monitors in its own order and places the window.
#include <cstddef>
#include <optional>
#include <vector>

namespace kavru::customer {

struct MonitorArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The index in `monitors` of the monitor for the customer display, or none
// when there is no other monitor than the main window's (`main_monitor`,
// none when unknown: then the first monitor is taken to be the cashier's).
// Of several others the largest by area is taken, the first listed of equal
// ones, so that the choice does not flip between them. A monitor of no area
// (an output switched off but still listed) is never chosen.
std::optional<std::size_t> choose_monitor(const std::vector<MonitorArea>& monitors,
                                          std::optional<std::size_t> main_monitor);

}  // namespace kavru::customer
