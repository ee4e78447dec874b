#pragma once
// The load hook of the test programs that show the staff diagnostics page:
// once the page has shown its report, one probe line on stderr with what it
// shows, so that tests read the page a policy of its own keeps the test
// server's script out of.
#include <webkit2/webkit2.h>

namespace kavru::e2e {

void probe_diagnostics_page(WebKitWebView* view);

}  // namespace kavru::e2e
