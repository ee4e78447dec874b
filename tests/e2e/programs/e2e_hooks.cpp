// The POS address: every test run serves its pages on a loopback port of its
// own, picked when the run starts and passed in KAVRU_E2E_PORT, so that runs
// never collide; started by hand, the build's default port serves. The
// shipped program reads nothing: its address is compiled in.
#include "tests/e2e/programs/e2e_hooks.h"

#include <glib.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/callback_boundary.h"

namespace kavru::e2e {

namespace {

// The port from the environment when it is one, else the build's default.
std::string loopback_port() {
  const char* text = std::getenv("KAVRU_E2E_PORT");
  if (text == nullptr) return KAVRU_E2E_DEFAULT_PORT;
  const std::string_view view(text);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), port);
  if (error != std::errc() || end != view.data() + view.size() || port == 0 || port > 65535) {
    std::fprintf(stderr, "KAVRU_E2E_PORT is not a port; using %s\n", KAVRU_E2E_DEFAULT_PORT);
    return KAVRU_E2E_DEFAULT_PORT;
  }
  return std::to_string(port);
}

// What follows the origin in the POS address: KAVRU_E2E_POS_PATH when set
// (a path, perhaps with a query, such as "/?token=secret"), else "/".
std::string pos_path() {
  const char* path = std::getenv("KAVRU_E2E_POS_PATH");
  return path != nullptr && path[0] == '/' ? path : "/";
}

// Every field of each entry the program writes to its journal, one JSON line
// each, before GLib's own writer sends the entry on (as text on stderr, where
// there is no journal): GLib's text form shows the message alone, and the
// tests read the other fields too.
void write_journal_fields(const GLogField* fields, gsize count) {
  nlohmann::json entry = nlohmann::json::object();
  bool journal = false;
  for (gsize i = 0; i < count; ++i) {
    const std::string name = fields[i].key;
    const auto* bytes = static_cast<const char*>(fields[i].value);
    if (bytes == nullptr) continue;
    std::string value = fields[i].length < 0
                            ? std::string(bytes)
                            : std::string(bytes, static_cast<std::size_t>(fields[i].length));
    journal = journal || (name == "SYSLOG_IDENTIFIER" && value == "kavru-pos");
    entry[name] = std::move(value);
  }
  if (!journal) return;
  // A field's bytes need not be UTF-8; they are shown, not judged, here.
  const std::string line = nlohmann::json{{"kavru-test", "journal"}, {"detail", entry}}.dump(
                               -1, ' ', false, nlohmann::json::error_handler_t::replace) +
                           "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

GLogWriterOutput report_journal_entry(GLogLevelFlags level, const GLogField* fields, gsize count,
                                      gpointer data) {
  at_boundary("the test's journal writer", [&] { write_journal_fields(fields, count); });
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

const std::string& loopback_origin() {
  static const std::string origin = "http://127.0.0.1:" + loopback_port();
  return origin;
}

void report_to_test(std::string_view what, const nlohmann::json& detail) {
  std::string line = nlohmann::json{{"kavru-test", what}, {"detail", detail}}.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

TestOptions e2e_options(TestOptions options, PlatformTestHooks view_hooks) {
  options.pos_url = loopback_origin() + pos_path();
  g_log_set_writer_func(report_journal_entry, nullptr, nullptr);
  options.platform = std::make_shared<const PlatformTestHooks>(view_hooks);
  report_to_test("hooks", {{"pos_url", options.pos_url},
                           {"observer", static_cast<bool>(options.observer)},
                           {"load_probe", view_hooks.load_finished != nullptr}});
  return options;
}

}  // namespace kavru::e2e
