#pragma once
// The web-view part of the test seam (config/test_hooks.h has the portable
// part): what a test program may see of each view's main-frame loads. The
// shipped program installs none and connects nothing.
#include <webkit2/webkit2.h>

namespace kavru::gtk {

struct ViewTestHooks {
  void (*load_finished)(WebKitWebView* view) = nullptr;
  void (*load_failed)(WebKitWebView* view, const char* uri, const GError* error) = nullptr;
};

// Installed by a test program's main before the program runs.
void install_view_test_hooks(ViewTestHooks hooks);

// Connects the installed hooks to `view`. Called before any load-failed
// handler that can claim the failure, or the hook misses it.
void connect_view_test_hooks(WebKitWebView* view);

}  // namespace kavru::gtk
