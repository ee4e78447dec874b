#pragma once
// Lets one finger at a time reach the web view. The view starts its own zoom
// gesture when two fingers touch it at once; holding back every finger that
// lands while another is down keeps taps, scrolling and dragging, and never
// gives the view a pinch.
#include <cstdint>
#include <optional>
#include <vector>

namespace kavru::touch {

enum class Phase { begin, update, end, cancel };
enum class Route { to_view, held_back };

class FirstFingerOnly {
 public:
  // `sequence` tells the fingers apart; the platform's sequence handle will do.
  Route on_touch(std::uintptr_t sequence, Phase phase);

 private:
  std::optional<std::uintptr_t> passing_;
  std::vector<std::uintptr_t> held_;
};

}  // namespace kavru::touch
