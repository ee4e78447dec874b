#include "shell/window_registry.h"

namespace kavru {

std::optional<std::string> check_label_characters(std::string_view label) {
  for (unsigned char c : label) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) {
      return std::string(
          "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.");
    }
  }
  return std::nullopt;
}

std::optional<std::string> WindowRegistry::reserve(Kind kind, std::string_view label) {
  if (auto error = check_label_characters(label)) return error;
  std::lock_guard lock(mutex_);
  auto& set = kind == Kind::window ? windows_ : webviews_;
  if (set.contains(label)) {
    return std::string(kind == Kind::window ? "a window with label `" : "a webview with label `") +
           std::string(label) + "` already exists";
  }
  set.emplace(label);
  return std::nullopt;
}

void WindowRegistry::release(Kind kind, std::string_view label) {
  std::lock_guard lock(mutex_);
  auto& set = kind == Kind::window ? windows_ : webviews_;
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
