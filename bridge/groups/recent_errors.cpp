/*
 * Keeps the latest warnings in a deque, oldest at the front, and hands out a reversed copy, both
 * under one mutex.
 */
#include "bridge/groups/recent_errors.h"

namespace kavru {

void RecentErrors::add(const journal::Entry& entry, std::int64_t unix_ms) {
  if (entry.severity != journal::Severity::warning) return;
  std::lock_guard lock(mutex_);
  kept_.push_back({std::string(journal::event_name(entry.event)), entry.message, unix_ms});
  while (kept_.size() > kKept) kept_.pop_front();
}

std::vector<RecentError> RecentErrors::newest_first() const {
  std::lock_guard lock(mutex_);
  return {kept_.rbegin(), kept_.rend()};
}

}  // namespace kavru
