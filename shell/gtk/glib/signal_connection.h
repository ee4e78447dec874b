#pragma once
// Signal handlers of the program's objects. Each is a captureless function
// that calls one member of its owner inside the callback boundary, connected
// with the owner as its data; the owner keeps a SignalScope per instance,
// which disconnects its handlers by that data when the owner goes.
#include <glib-object.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>

#include "common/callback_boundary.h"

namespace kavru::gtk {

// Disconnects every handler of `instance` whose user data is `owner` when it
// goes out of scope.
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

// A signal's name as a template argument: the handler names the signal in
// its report of an exception without capturing anything.
template <std::size_t Size>
struct SignalName {
  constexpr SignalName(const char (&text)[Size]) { std::copy_n(text, Size, name); }
  char name[Size];
};

// What the handler answers when its member throws: the signal's "not handled"
// (FALSE, or nothing), or TRUE, so that no default handler acts on the event
// (WebKit's would open a dialog or menu of its own). A member function of the
// owner that takes the signal's arguments answers in its own way instead.
enum class OnFailure { not_handled, handled };

namespace signal_handler {

template <SignalName Name, auto Member, auto Failure>
struct Handler;

// The signal hands the instance first and the data last; the member takes
// what stands between.
template <SignalName Name, typename Owner, typename Answer, typename... Args,
          Answer (Owner::*Member)(Args...), auto Failure>
struct Handler<Name, Member, Failure> {
  static Answer call(gpointer, Args... args, gpointer self) {
    auto& owner = *static_cast<Owner*>(self);
    auto body = [&] { return (owner.*Member)(args...); };
    if constexpr (std::is_member_function_pointer_v<decltype(Failure)>) {
      return at_boundary(Name.name, body, [&] { return (owner.*Failure)(args...); });
    } else if constexpr (Failure == OnFailure::handled) {
      return at_boundary(Name.name, body, [] { return Answer{TRUE}; });
    } else {
      return at_boundary(Name.name, body);
    }
  }
};

}  // namespace signal_handler

// Connects `Name` of `instance` (with `detail` after "::" when given) to
// `Member` of `owner`, through the callback boundary.
template <SignalName Name, auto Member, auto Failure = OnFailure::not_handled, typename Owner>
gulong connect_signal(gpointer instance, Owner* owner, const char* detail = nullptr) {
  const std::string signal = detail ? std::string(Name.name) + "::" + detail : Name.name;
  return g_signal_connect(instance, signal.c_str(),
                          G_CALLBACK((&signal_handler::Handler<Name, Member, Failure>::call)),
                          owner);
}

}  // namespace kavru::gtk
