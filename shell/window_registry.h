#pragma once
// Labels of live windows and web views, guarded by a lock.
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kavru {

// Success when the label is acceptable, else the refusal message.
Result<void> check_label_characters(std::string_view label);

class WindowRegistry {
 public:
  enum class Kind { window, webview };
  // Reserves `label`; returns the refusal message when it is malformed or taken.
  Result<void> reserve(Kind kind, std::string_view label);
  void release(Kind kind, std::string_view label);
  bool contains(Kind kind, std::string_view label) const;
  std::size_t live_windows() const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> windows_;
  std::set<std::string, std::less<>> webviews_;
};

}  // namespace kavru
