#pragma once
// A file descriptor watched by the main loop for one condition (readable,
// writable) of an owner's, calling one member of the owner inside the
// callback boundary each time the loop finds it so, until disarmed. It is
// removed when the watch goes, so a member watch never calls an owner that
// is gone. A hang-up or error on the descriptor is always reported, with the
// condition the member is handed.
#include <glib-unix.h>

#include <utility>

#include "common/callback_boundary.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class FdWatch {
 public:
  FdWatch() = default;
  FdWatch(const FdWatch&) = delete;
  FdWatch& operator=(const FdWatch&) = delete;
  ~FdWatch() { disarm(); }

  // Calls `Member(GIOCondition)` of `owner` whenever `fd` is in `condition`
  // (or hung up, or in error). Arming again replaces the watch.
  template <SignalName Name, auto Member, typename Owner>
  void arm(int fd, GIOCondition condition, Owner* owner) {
    disarm();
    owner_ = owner;
    source_ = g_unix_fd_add(fd, static_cast<GIOCondition>(condition | G_IO_HUP | G_IO_ERR),
                            &ready<Name, Member, Owner>, this);
  }

  void disarm() {
    if (source_) g_source_remove(std::exchange(source_, 0));
  }

  bool armed() const { return source_ != 0; }

 private:
  template <SignalName Name, auto Member, typename Owner>
  static gboolean ready(gint, GIOCondition condition, gpointer self) {
    auto& watch = *static_cast<FdWatch*>(self);
    auto& owner = *static_cast<Owner*>(watch.owner_);
    // The member may disarm this watch (the device closed): GLib then drops
    // the source once this returns, whatever it answers.
    at_boundary(Name.name, [&] { (owner.*Member)(condition); });
    return G_SOURCE_CONTINUE;
  }

  guint source_ = 0;
  void* owner_ = nullptr;
};

}  // namespace kavru::gtk
