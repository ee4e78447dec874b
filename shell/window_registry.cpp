/*
 * Keeps two separate sets of labels, so that a window and its web view can share one label while a
 * second window cannot take it. One mutex guards both sets.
 */
#include "shell/window_registry.h"

#include "common/label_characters.h"

namespace kavru {

Result<void> check_label_characters(std::string_view label) {
  if (!has_only_label_characters(label)) {
    return Error{"Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`."};
  }
  return {};
}

Result<void> WindowRegistry::reserve(Kind kind, std::string_view label) {
  // Needs no shared state, so it runs before the lock is taken.
  if (auto checked = check_label_characters(label); !checked) return checked;
  std::lock_guard lock(mutex_);
  auto& set = kind == Kind::window ? windows_ : webviews_;
  // The check and the insertion share one lock, so of two threads asking for the same label only
  // one succeeds.
  if (set.contains(label)) {
    return Error{std::string(kind == Kind::window ? "a window with label `" : "a webview with label `") +
                 std::string(label) + "` already exists"};
  }
  set.emplace(label);
  return {};
}

void WindowRegistry::release(Kind kind, std::string_view label) {
  std::lock_guard lock(mutex_);
  auto& set = kind == Kind::window ? windows_ : webviews_;
  // Releasing a label that is not held does nothing.
  if (auto it = set.find(label); it != set.end()) set.erase(it);
}

bool WindowRegistry::contains(Kind kind, std::string_view label) const {
  std::lock_guard lock(mutex_);
  const auto& set = kind == Kind::window ? windows_ : webviews_;
  return set.contains(label);
}

std::size_t WindowRegistry::live_windows() const {
  std::lock_guard lock(mutex_);
  return windows_.size();
}

}  // namespace kavru
