#include "policy/crash_watch.h"

#include <utility>

namespace kavru::crash {

CrashWatch::CrashWatch(std::string crash_page, std::string start_address)
    : crash_page_(std::move(crash_page)), page_address_(std::move(start_address)) {}

Actions CrashWatch::on_process_ended(Clock::time_point now, std::string_view uri) {
  // The crash page's own process ended (memory taken back while it waited):
  // it comes back, and its timer runs on. An engine whose every process ends
  // would make that a loop too: then the view stays empty until the timer.
  if (phase_ == Phase::showing_crash_page) {
    ends_.push_back(now);
    if (ends_.size() >= kEndsInALoop) return {};
    Actions actions;
    actions.show_crash_page = true;
    own_crash_page_load_pending_ = true;
    return actions;
  }
  if (!uri.empty() && !uri.starts_with(crash_page_)) page_address_ = std::string(uri);
  // A page tried again from the crash page that ends soon after is the
  // same loop: back to the crash page at once, not after three more ends.
  if (tried_again_at_ && now - *tried_again_at_ < kLoopWindow) return show_crash_page();
  tried_again_at_.reset();
  while (!ends_.empty() && now - ends_.front() >= kLoopWindow) ends_.pop_front();
  ends_.push_back(now);
  if (ends_.size() >= kEndsInALoop) return show_crash_page();
  Actions actions;
  actions.reload = true;
  return actions;
}

Actions CrashWatch::on_timer(Clock::time_point now) {
  if (phase_ != Phase::showing_crash_page) return {};
  return try_page_again(now);
}

std::pair<NavigationVerdict, Actions> CrashWatch::on_navigation(Clock::time_point now,
                                                                std::string_view uri) {
  if (phase_ != Phase::showing_crash_page || !uri.starts_with(crash_page_)) {
    return {NavigationVerdict::allow, {}};
  }
  if (std::exchange(own_crash_page_load_pending_, false)) return {NavigationVerdict::allow, {}};
  Actions actions = try_page_again(now);
  actions.cancel_timer = true;
  return {NavigationVerdict::replace_with_page, std::move(actions)};
}

Actions CrashWatch::show_crash_page() {
  phase_ = Phase::showing_crash_page;
  ends_.clear();
  own_crash_page_load_pending_ = true;
  Actions actions;
  actions.show_crash_page = true;
  actions.arm_timer = kRetryAfter;
  return actions;
}

Actions CrashWatch::try_page_again(Clock::time_point now) {
  phase_ = Phase::reloading;
  tried_again_at_ = now;
  own_crash_page_load_pending_ = false;
  Actions actions;
  actions.load = page_address_;
  return actions;
}

}  // namespace kavru::crash
