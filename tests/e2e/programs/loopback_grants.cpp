// Test-only grants: the test programs kavru-pos-e2e-grants and
// kavru-pos-e2e-zoom-print let the loopback test page reach the commands the
// page scripts invoke, so that the command groups can be exercised in the
// real web view.
#include "tests/e2e/programs/loopback_grants.h"

#include <string>
#include <vector>

#include "config/capability_table.h"
#include "tests/e2e/programs/e2e_hooks.h"
#include "url/pattern/pattern.h"

namespace kavru::e2e {

void add_loopback_grants(CapabilityTable& table, PrintGrant print) {
  const std::string& origin = e2e::loopback_origin();
  // The loopback server's root page exactly, and every page under it through
  // the wildcard.
  std::vector<CommandGrant> grants;
  for (const std::string& pattern : {origin + "/", origin + "/*"}) {
    CommandGrant grant;
    grant.window_patterns = {"ma?n"};
    grant.webview_patterns = {"main"};
    grant.origin.kind = OriginRule::Kind::remote;
    grant.origin.pattern_text = pattern;
    grant.origin.pattern = url::compile_url_pattern(pattern).value_or(nullptr);
    grants.push_back(grant);
  }
  for (const char* command :
       {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
        "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize",
        "plugin:window|no_such_command", "plugin:webview|set_webview_zoom",
        "plugin:nosuch|thing"}) {
    table.allowed[command] = grants;
  }
  if (print == PrintGrant::granted) table.allowed["plugin:webview|print"] = grants;
}

}  // namespace kavru::e2e
