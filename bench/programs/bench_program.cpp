// The program as shipped, but pointed at the bench's loopback page server
// through the one test seam (shell/test_options.h).
//
// KAVRU_BENCH_BRIDGE chooses what the page may do with the bridge:
//   unset      as shipped: the page has the bridge, and the table grants it
//              nothing
//   traffic    the page may also listen to and emit events (the soak's POS
//              page then sends bridge traffic with every scan)
//   left-out   the web view gets no bridge at all: no page scripts, no
//              transports
//
// KAVRU_BENCH_TILL_SETTINGS, in a fleet build (-DKAVRU_FLEET=ON), is the till
// settings file it reads at start instead of /etc/kavru-pos/shop.conf, so
// that the start-up bench times the read without writing to /etc.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "config/capability_table.h"
#include "url/pattern/pattern.h"

namespace {

constexpr std::string_view kOrigin = "http://127.0.0.1:" KAVRU_BENCH_PORT;

void grant_event_commands(kavru::CapabilityTable& table) {
  std::vector<kavru::CommandGrant> grants;
  for (const std::string& pattern : {std::string(kOrigin) + "/", std::string(kOrigin) + "/*"}) {
    kavru::CommandGrant grant;
    grant.window_patterns = {"main"};
    grant.webview_patterns = {"main"};
    grant.origin.kind = kavru::OriginRule::Kind::remote;
    grant.origin.pattern_text = pattern;
    grant.origin.pattern = kavru::url::compile_url_pattern(pattern).value_or(nullptr);
    grants.push_back(grant);
  }
  for (const char* command : {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit"}) {
    table.allowed[command] = grants;
  }
}

}  // namespace

int main() {
  kavru::TestOptions options;
  options.pos_url = std::string(kOrigin) + "/";
  if (const char* till_settings = std::getenv("KAVRU_BENCH_TILL_SETTINGS")) {
    options.till_settings_path = till_settings;
  }
  const char* bridge = std::getenv("KAVRU_BENCH_BRIDGE");
  const std::string_view choice = bridge ? bridge : "";
  if (choice == "traffic") {
    options.add_grants = grant_event_commands;
  } else if (choice == "left-out") {
    options.bridge = kavru::BridgeInstall::left_out;
  } else if (!choice.empty()) {
    std::fprintf(stderr, "KAVRU_BENCH_BRIDGE: traffic or left-out, not %s\n", bridge);
    return 2;
  }
  return kavru::run_program(std::move(options));
}
