#pragma once
// One pending time-out of an owner, which calls one member of the owner once
// inside the callback boundary. Arming again replaces the pending time-out;
// it is removed when the timer goes, so a member timer never calls an owner
// that is gone.
#include <glib.h>

#include <chrono>
#include <utility>

#include "common/callback_boundary.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class OneShotTimer {
 public:
  OneShotTimer() = default;
  OneShotTimer(const OneShotTimer&) = delete;
  OneShotTimer& operator=(const OneShotTimer&) = delete;
  ~OneShotTimer() { disarm(); }

  // Calls `Member` of `owner` after `delay`, on whole seconds of the main
  // loop's clock (GLib wakes the process once for all of them). `Name` names
  // the timer in the report of an exception.
  template <SignalName Name, auto Member, typename Owner>
  void arm(std::chrono::seconds delay, Owner* owner) {
    disarm();
    owner_ = owner;
    source_ =
        g_timeout_add_seconds(static_cast<guint>(delay.count()), &fire<Name, Member, Owner>, this);
  }

  // The same, to the millisecond.
  template <SignalName Name, auto Member, typename Owner>
  void arm(std::chrono::milliseconds delay, Owner* owner) {
    disarm();
    owner_ = owner;
    source_ = g_timeout_add(static_cast<guint>(delay.count()), &fire<Name, Member, Owner>, this);
  }

  void disarm() {
    if (source_) g_source_remove(std::exchange(source_, 0));
  }

  bool armed() const { return source_ != 0; }

 private:
  template <SignalName Name, auto Member, typename Owner>
  static gboolean fire(gpointer self) {
    auto& timer = *static_cast<OneShotTimer*>(self);
    timer.source_ = 0;  // GLib removes the source once this returns
    auto& owner = *static_cast<Owner*>(timer.owner_);
    at_boundary(Name.name, [&] { (owner.*Member)(); });
    return G_SOURCE_REMOVE;
  }

  guint source_ = 0;
  void* owner_ = nullptr;
};

}  // namespace kavru::gtk
