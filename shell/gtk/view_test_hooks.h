#pragma once
// The web-view part of a test program's options (shell/test_options.h has the
// portable part): what it may see of each view's main-frame loads. The
// shipped program passes none and connects nothing.
#include <webkit2/webkit2.h>

namespace kavru {

struct PlatformTestHooks {
  void (*load_finished)(WebKitWebView* view) = nullptr;
  void (*load_failed)(WebKitWebView* view, const char* uri, const GError* error) = nullptr;
};

}  // namespace kavru

namespace kavru::gtk {

// Connects `hooks` (none when null) to `view`. Called before any load-failed
// handler that can claim the failure, or the hook misses it; `hooks` outlives
// the view.
void connect_view_test_hooks(WebKitWebView* view, const PlatformTestHooks* hooks);

}  // namespace kavru::gtk
