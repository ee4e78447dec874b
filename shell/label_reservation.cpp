/*
 * Takes one label in the registry twice, for a window and for a web view, or not at all. The
 * returned object then holds both entries until it is destroyed.
 */
#include "shell/label_reservation.h"

#include <utility>

namespace kavru {

Result<LabelReservation> LabelReservation::reserve(WindowRegistry& registry, std::string label) {
  if (auto window = registry.reserve(WindowRegistry::Kind::window, label); !window) {
    return window.error();
  }
  if (auto webview = registry.reserve(WindowRegistry::Kind::webview, label); !webview) {
    // No LabelReservation exists yet to undo the first step, so without this the window label
    // would stay taken.
    registry.release(WindowRegistry::Kind::window, label);
    return Error{"failed to create webview: " + webview.error().message};
  }
  return LabelReservation(registry, std::move(label));
}

LabelReservation::LabelReservation(LabelReservation&& other) noexcept
    : registry_(std::exchange(other.registry_, nullptr)), label_(std::move(other.label_)) {}

LabelReservation::~LabelReservation() {
  if (!registry_) return;
  registry_->release(WindowRegistry::Kind::webview, label_);
  registry_->release(WindowRegistry::Kind::window, label_);
}

}  // namespace kavru
