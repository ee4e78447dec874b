#pragma once
// Disconnects every handler of `instance` whose user data is `owner` when it
// goes out of scope. Handlers are captureless lambdas that only call a member.
#include <glib-object.h>

namespace kavru::gtk {

class SignalScope {
 public:
  SignalScope(gpointer instance, gpointer owner) : instance_(instance), owner_(owner) {
    g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
  }
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;
  ~SignalScope() {
    if (instance_) {
      g_signal_handlers_disconnect_by_data(instance_, owner_);
      g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
    }
  }

 private:
  gpointer instance_;
  gpointer owner_;
};

}  // namespace kavru::gtk
