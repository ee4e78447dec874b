// The floor of the start-up and bridge benchmarks: a GTK window holding one
// WebKit web view that loads the address given as first argument, with every
// setting at its default. Nothing else belongs here: whatever the real
// program adds on top of this is what the benchmarks measure.
//
// With --echo it also answers the two bare transports that the bridge is
// built on, without any bridge logic: POSTs to echo://localhost/ come back
// with their body, and a string posted to the "echo" script-message handler
// comes back by a script that calls window.__echoReply with it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void answer_echo_request(WebKitURISchemeRequest* request, gpointer) {
  GBytes* body = nullptr;
  if (GInputStream* stream = webkit_uri_scheme_request_get_http_body(request)) {
    body = g_input_stream_read_bytes(stream, 1 << 20, nullptr, nullptr);
    g_object_unref(stream);
  }
  if (!body) body = g_bytes_new(nullptr, 0);
  GInputStream* reply = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(reply, static_cast<gint64>(g_bytes_get_size(body)));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, "text/plain");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(reply);
  g_bytes_unref(body);
}

void answer_echo_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  char* json = jsc_value_to_json(value, 0);
  std::string script = std::string("window.__echoReply(") + (json ? json : "null") + ")";
  g_free(json);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    g_printerr("usage: %s <address> [--echo]\n", argv[0]);
    return 2;
  }
  const bool echo = argc > 2 && std::strcmp(argv[2], "--echo") == 0;
  gtk_init(nullptr, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // BENCH_FLOOR_SIZE=WIDTHxHEIGHT: how much the view covers changes what a
  // whole-view repaint costs.
  int width = 1280, height = 800;
  if (const char* size = g_getenv("BENCH_FLOOR_SIZE")) std::sscanf(size, "%dx%d", &width, &height);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new();
  if (echo) {
    WebKitWebContext* context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(view));
    webkit_web_context_register_uri_scheme(context, "echo", answer_echo_request, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), "echo");
    WebKitUserContentManager* messages =
        webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
    g_signal_connect(messages, "script-message-received::echo", G_CALLBACK(answer_echo_message),
                     view);
    webkit_user_content_manager_register_script_message_handler(messages, "echo");
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
