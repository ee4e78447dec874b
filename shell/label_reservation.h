#pragma once
// A window and its web view hold their labels in the registry for as long as
// they live; the reservation gives them back when it goes.
#include <memory>
#include <string>

#include "common/result.h"
#include "shell/window_registry.h"

namespace kavru {

class LabelReservation {
 public:
  // Reserves `label` for a window and for its web view; the error is the
  // start-up report's cause.
  static Result<LabelReservation> reserve(WindowRegistry& registry, std::string label);
  LabelReservation(LabelReservation&& other) noexcept;
  LabelReservation& operator=(LabelReservation&& other) = delete;
  LabelReservation(const LabelReservation&) = delete;
  LabelReservation& operator=(const LabelReservation&) = delete;
  ~LabelReservation();

 private:
  LabelReservation(WindowRegistry& registry, std::string label)
      : registry_(&registry), label_(std::move(label)) {}

  WindowRegistry* registry_;  // null once moved from
  std::string label_;
};

}  // namespace kavru
