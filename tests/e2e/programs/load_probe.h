#pragma once
// Load hooks of kavru-pos-e2e: one probe line on stderr per main-frame load.
#include <webkit2/webkit2.h>

namespace kavru::e2e {

void probe_load_finished(WebKitWebView* view);
void probe_load_failed(WebKitWebView* view, const char* uri, const GError* error);

}  // namespace kavru::e2e
