#pragma once
// The events one window raises for page listeners. The toolkit reports
// geometry more often than it changes (every configure, every allocation),
// so moves and resizes are raised only when the position or size changed.
#include <climits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "bridge/shell_bridge.h"

namespace kavru {

class WindowEvents {
 public:
  WindowEvents(ShellBridge& bridge, std::string label)
      : bridge_(bridge), label_(std::move(label)) {}

  // The window's position on the screen.
  void moved(int x, int y);
  // The size of the window's content, the web view.
  void resized(int width, int height);
  void raise(std::string_view word, const nlohmann::json& payload = nullptr);

 private:
  ShellBridge& bridge_;
  std::string label_;
  int last_x_ = INT_MIN, last_y_ = INT_MIN;
  int last_width_ = -1, last_height_ = -1;
};

}  // namespace kavru
