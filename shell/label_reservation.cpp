#include "shell/label_reservation.h"

#include <utility>

namespace kavru {

std::variant<LabelReservation, std::string> LabelReservation::reserve(WindowRegistry& registry,
                                                                      std::string label) {
  if (auto refused = registry.reserve(WindowRegistry::Kind::window, label)) return *refused;
  if (auto refused = registry.reserve(WindowRegistry::Kind::webview, label)) {
    registry.release(WindowRegistry::Kind::window, label);
    return "failed to create webview: " + *refused;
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
