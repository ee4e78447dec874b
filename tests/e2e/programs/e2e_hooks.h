#pragma once
// What every end-to-end test program shares: the loopback test server's
// address and the one installation of its hooks.
#include <string>

#include "shell/gtk/view_test_hooks.h"
#include "shell/test_options.h"

namespace kavru::e2e {

// "http://127.0.0.1:<port>": the loopback test server of this run.
const std::string& loopback_origin();

// Writes what the shell reports on stderr, one JSON line each, so that tests
// can see what reaches it.
void report_to_test(std::string_view what, const nlohmann::json& detail);

// `options` with the POS address on the loopback server (its path from
// KAVRU_E2E_POS_PATH, "/" unless set) and `view_hooks`, for run_program();
// says so on stderr (the harness refuses a program that does not: it would
// load the real POS address). It also writes every field of each journal
// entry on stderr, one JSON line each. Call it first in main: GLib takes its
// log writer before the first message only.
TestOptions e2e_options(TestOptions options, PlatformTestHooks view_hooks = {});

}  // namespace kavru::e2e
