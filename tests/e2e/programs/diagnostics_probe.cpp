/*
 * Runs a script from disk inside the diagnostics page and prints its result as one line on stderr.
 * probe_diagnostics_page only starts the call; described receives the outcome later, from the main
 * loop.
 */
#include "tests/e2e/programs/diagnostics_probe.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace kavru::e2e {

namespace {

const std::string& probe_script() {
  // Read once, at the first call; a file that cannot be opened leaves the script empty.
  static const std::string script = [] {
    std::ifstream file(KAVRU_DIAGNOSTICS_PROBE_SCRIPT);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }();
  return script;
}

void described(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  nlohmann::json line = {{"event", "diagnostics"}};
  if (value) {
    char* text = jsc_value_to_string(value);
    // With exceptions off, text that is not JSON gives a discarded value instead of throwing
    // through GLib's C frames.
    line["page"] = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
    g_object_unref(value);
  } else {
    line["probe_error"] = error ? error->message : "";
    g_clear_error(&error);
  }
  std::fprintf(stderr, "KAVRU-PROBE %s\n",
               line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  std::fflush(stderr);
}

}  // namespace

void probe_diagnostics_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  // rfind from position 0 tests the prefix alone, so an address with a query or fragment also
  // matches.
  if (!uri || std::string(uri).rfind("kavru://localhost/diagnostics.html", 0) != 0) return;
  const std::string& body = probe_script();
  webkit_web_view_call_async_javascript_function(view, body.c_str(),
                                                 static_cast<gssize>(body.size()), nullptr, nullptr,
                                                 nullptr, nullptr, described, nullptr);
}

}  // namespace kavru::e2e
