#pragma once
// What every end-to-end test program shares: the loopback test server's
// address and the one installation of its hooks.
#include <string>

#include "config/test_hooks.h"
#include "shell/gtk/view_test_hooks.h"

namespace kavru::e2e {

// "http://127.0.0.1:<port>": the loopback test server of this run.
const std::string& loopback_origin();

// Writes what the shell reports on stderr, one JSON line each, so that tests
// can see what reaches it.
void report_to_test(std::string_view what, const nlohmann::json& detail);

// Installs `hooks` with the POS address on the loopback server, and
// `view_hooks`, then says so on stderr (the harness refuses a program that
// does not: it would load the real POS address). Call it first in main.
void install_e2e_hooks(TestHooks hooks, gtk::ViewTestHooks view_hooks = {});

}  // namespace kavru::e2e
