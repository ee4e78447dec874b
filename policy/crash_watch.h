#pragma once
// What the window does when its web process ends by itself (a crash, or the
// system taking its memory back): the page is reloaded, unless it keeps
// ending, in which case reloading it again would only burn the till's CPU.
// Then the crash page of the local origin stands in for it and the page is
// tried again after a while, or when the cashier presses the page's button.
// Plain events with their times in, decisions out; the GTK glue feeds them
// and carries the decisions out.
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace kavru::crash {

using Clock = std::chrono::steady_clock;

// Three ends within a minute make a loop.
inline constexpr std::size_t kEndsInALoop = 3;
inline constexpr std::chrono::seconds kLoopWindow{60};
// How long the crash page stays before the page is tried again by itself.
inline constexpr std::chrono::seconds kRetryAfter{30};

enum class Phase {
  reloading,           // a page whose process ends is reloaded
  showing_crash_page,  // the crash page stands in; the retry timer is armed
};

// What the glue must do after an event; every field is independent.
struct Actions {
  bool reload = false;                            // reload the page, as after any crash
  bool show_crash_page = false;                   // load the crash page
  std::optional<std::string> load;                // load this address: the page tried again
  std::optional<std::chrono::seconds> arm_timer;  // replaces any armed timer
  bool cancel_timer = false;
};

enum class NavigationVerdict { allow, replace_with_page };

class CrashWatch {
 public:
  // `crash_page` is the crash page's address; `start_address` the page to try
  // again when no other address is known.
  CrashWatch(std::string crash_page, std::string start_address);

  Phase phase() const { return phase_; }
  // The address tried again from the crash page.
  const std::string& page_address() const { return page_address_; }

  // The web process ended by itself at `now` while the view showed `uri`.
  Actions on_process_ended(Clock::time_point now, std::string_view uri);
  // The retry timer fired.
  Actions on_timer(Clock::time_point now);
  // A main-frame navigation is about to start. While the crash page stands
  // in, navigating it again (its retry button reloads it) means the page;
  // the window's own load of the crash page passes.
  std::pair<NavigationVerdict, Actions> on_navigation(Clock::time_point now, std::string_view uri);

 private:
  Actions show_crash_page();
  Actions try_page_again(Clock::time_point now);

  std::string crash_page_;
  std::string page_address_;
  Phase phase_ = Phase::reloading;
  std::deque<Clock::time_point> ends_;  // within the loop window of the last end
  std::optional<Clock::time_point> tried_again_at_;
  bool own_crash_page_load_pending_ = false;
};

}  // namespace kavru::crash
