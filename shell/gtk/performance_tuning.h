#pragma once
// Start-up and idle-cost choices the program makes for itself, measured by
// bench/: the earliest first frame and the lowest cost once the page rests.
#include <webkit2/webkit2.h>

namespace kavru::gtk {

enum class Renderer { hardware, software };

// The GL renderer the web view would get, judged without creating a GL
// context: a DRM render node bound to a real GPU driver means hardware.
Renderer detect_renderer();

// Process-wide settings that GTK and the web processes read when they start.
// Call before GTK is initialised.
void apply_process_tuning(Renderer renderer);

// Settings of the web view and its context; call before the first load.
void tune_web_view(WebKitWebView* view, Renderer renderer);

}  // namespace kavru::gtk
