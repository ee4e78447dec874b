/*
 * Filters one window's geometry reports against the last values raised and passes real changes to
 * the bridge under the window's label.
 */
#include "shell/window_events.h"

namespace kavru {

void WindowEvents::moved(int x, int y) {
  // The initial INT_MIN lets the first real position through.
  if (x == last_x_ && y == last_y_) return;
  last_x_ = x;
  last_y_ = y;
  raise("move", {{"x", x}, {"y", y}});
}

void WindowEvents::resized(int width, int height) {
  if (width == last_width_ && height == last_height_) return;
  last_width_ = width;
  last_height_ = height;
  raise("resize", {{"width", width}, {"height", height}});
}

void WindowEvents::raise(std::string_view word, const nlohmann::json& payload) {
  bridge_.raise_window_event(label_, word, payload);
}

}  // namespace kavru
