#pragma once
// What a window feature is given of the window it is attached to: its
// widgets, the application, the test program's observer and the window's
// events. The window outlives every feature it attaches, so the parts stay
// valid for as long as the feature holds them.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>
#include <string_view>

#include "bridge/test_observer.h"
#include "shell/window_events.h"

namespace kavru::gtk {

struct WindowParts {
  GtkWindow* window;
  WebKitWebView* web_view;
  GtkApplication* application;
  // Empty in the shipped program.
  const TestObserver& test_observer;
  WindowEvents& events;

  // Raises a window event for page listeners.
  void raise_event(std::string_view word, const nlohmann::json& payload) const {
    events.raise(word, payload);
  }
};

}  // namespace kavru::gtk
