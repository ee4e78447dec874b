// The load probe of kavru-pos-e2e: reports every finished and failed
// main-frame load on standard error, one JSON line each, so tests can see
// pages that cannot talk to the test server (the offline page's policy keeps
// the harness script out).
#include "tests/e2e/programs/load_probe.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace kavru::e2e {

namespace {

std::string read_script(const char* path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

const std::string& probe_script() {
  static const std::string script = read_script(KAVRU_PROBE_SCRIPT);
  return script;
}

const std::string& bridge_probe_script() {
  static const std::string script = read_script(KAVRU_PROBE_BRIDGE_SCRIPT);
  return script;
}

void emit(const nlohmann::json& line) {
  std::fprintf(stderr, "KAVRU-PROBE %s\n",
               line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  std::fflush(stderr);
}

// One probe line under way: what is known already, and the member under which
// the page's answer goes.
struct PendingLine {
  nlohmann::json line;
  const char* answer_key;
};

void complete(PendingLine* pending, JSCValue* value, GError* error) {
  if (value) {
    char* text = jsc_value_to_string(value);
    pending->line[pending->answer_key] = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
    g_object_unref(value);
  } else {
    pending->line["probe_error"] = error ? error->message : "";
    g_clear_error(&error);
  }
  emit(pending->line);
  delete pending;
}

void page_described(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  complete(static_cast<PendingLine*>(data), value, error);
}

void bridge_described(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  complete(static_cast<PendingLine*>(data), value, error);
}

// On local pages, also asks the bridge what it answers there.
void probe_local_bridge(WebKitWebView* view, const std::string& uri) {
  if (uri.rfind("kavru://localhost", 0) != 0) return;
  const std::string& body = bridge_probe_script();
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      bridge_described, new PendingLine{{{"event", "bridge"}, {"uri", uri}}, "bridge"});
}

}  // namespace

void probe_load_finished(WebKitWebView* view) {
  // Xvfb has no camera or microphone: stand-ins let tests reach the
  // permission decision at all.
  webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view), TRUE);
  const char* raw_uri = webkit_web_view_get_uri(view);
  const std::string uri = raw_uri ? raw_uri : "";
  int view_x = 0, view_y = 0;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  gtk_widget_translate_coordinates(GTK_WIDGET(view), toplevel, 0, 0, &view_x, &view_y);
  auto* pending = new PendingLine{
      {{"event", "finished"}, {"uri", uri}, {"view", {{"x", view_x}, {"y", view_y}}}}, "page"};
  probe_local_bridge(view, uri);
  const std::string& script = probe_script();
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, page_described, pending);
}

void probe_load_failed(WebKitWebView*, const char* uri, const GError* error) {
  emit({{"event", "failed"},
        {"uri", uri ? uri : ""},
        {"domain", g_quark_to_string(error->domain)},
        {"code", error->code},
        {"message", error->message}});
}

}  // namespace kavru::e2e
