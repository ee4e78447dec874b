#pragma once
// Lets a build variant watch the main frame's loads (the end-to-end test
// program registers an observer; the shipped program registers none).
#include <webkit2/webkit2.h>

namespace kavru::gtk {

struct LoadObserver {
  void (*finished)(WebKitWebView* view) = nullptr;
  void (*failed)(WebKitWebView* view, const char* uri, const GError* error) = nullptr;
};

void add_load_observer(LoadObserver observer);

// Reports the loads of `view` to every observer. Connect it before any
// load-failed handler that can claim the failure, or observers miss it.
void observe_loads(WebKitWebView* view);

}  // namespace kavru::gtk
