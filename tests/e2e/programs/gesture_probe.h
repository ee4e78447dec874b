#pragma once
// Load hook of kavru-pos-e2e: follows the last finished view, over which
// SIGRTMIN+1 and SIGRTMIN+2 play pinches (see gesture_probe.cpp).
#include <webkit2/webkit2.h>

namespace kavru::e2e {

void gesture_probe_load_finished(WebKitWebView* view);

}  // namespace kavru::e2e
