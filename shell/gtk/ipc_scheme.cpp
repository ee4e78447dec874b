// The bridge endpoint: POSTs to ipc://localhost/<command> become invocations.
#include <libsoup/soup.h>

#include "page_scripts/bridge_names.h"
#include "shell/bridge_request.h"
#include "shell/gtk/bridge_internal.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/main_window.h"

namespace kavru::gtk {

namespace {

// Heap-allocated by install_ipc_scheme and owned by the web context, which deletes it through the
// destroy callback. It holds the window's label, not a pointer, so each request looks the window
// up afresh; `shell` is borrowed and must outlive the context.
struct EndpointData {
  ShellState* shell;
  std::string label;
};

// Reads the whole body on the calling thread, at most 16384 bytes at a time, so a body of 40000
// bytes takes at least three reads. A request without a body stream gives an empty string.
std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  char buffer[16384];
  for (;;) {
    gssize read = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (read <= 0) break;
    body.append(buffer, static_cast<std::size_t>(read));
  }
  // The getter hands over its own reference to the stream, so it is released here.
  g_object_unref(stream);
  return body;
}

// Copies what the parser needs into plain strings, so that parsing does not touch WebKit. A
// missing method becomes GET and a missing path an empty string.
BridgeHttpRequest copy_request(WebKitURISchemeRequest* request, bool webview_present) {
  BridgeHttpRequest out;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  out.method = method ? method : "GET";
  const char* path = webkit_uri_scheme_request_get_path(request);
  out.path = path ? path : "";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    // libsoup calls back once per value, so a repeated header is added once for each. The lambda
    // captures nothing because it must convert to a C function pointer; the map travels as the
    // data argument.
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer data) {
          static_cast<HeaderMap*>(data)->add(name, value);
        },
        &out.headers);
  }
  out.body = read_body(request);
  out.webview_present = webview_present;
  return out;
}

void finish(WebKitURISchemeRequest* request, const BridgeHttpResponse& response) {
  // g_bytes_new copies the body, so `response` need not outlive this call. The stream then keeps
  // the bytes and the reply keeps the stream, which is why both local references are dropped at
  // once.
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
  if (!response.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers.fields()) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // Takes ownership of `headers`, so they are not released here.
  webkit_uri_scheme_response_set_http_headers(reply, headers);
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& endpoint = *static_cast<EndpointData*>(data);
  ShellState& shell = *endpoint.shell;
  MainWindow* window = find_window(shell, endpoint.label);
  BridgeHttpRequest http = copy_request(request, window != nullptr);
  // Decided by the method alone, before anything is parsed or the bridge is needed.
  if (auto answer = answer_without_admission(http.method)) return finish(request, *answer);

  auto parsed = parse_bridge_request(http);
  if (auto* message = std::get_if<std::string>(&parsed)) {
    return finish(request, response_for_parse_failure(*message));
  }
  if (!shell.bridge) return finish(request, response_for_parse_failure("the bridge is not set up"));
  // Must come before admit, which is given the parsed request by move.
  report_invocation_to_test(shell, "endpoint", std::get<BridgeRequest>(parsed), nullptr);
  // The reply may come after this handler has returned, so the sink holds its own reference to the
  // request. Copies of the sink share that one reference, and the last to go releases it.
  auto pending = std::make_shared<GObjectPtr<WebKitURISchemeRequest>>(
      GObjectPtr<WebKitURISchemeRequest>::retain(request));
  // Replies come on the main thread; an invocation refused for its invoke key
  // drops this sink unanswered.
  ReplySink reply = [pending](BridgeReply outcome) {
    finish(pending->get(), response_for_reply(outcome));
  };
  shell.bridge->admit(endpoint.label, window->label(), std::move(std::get<BridgeRequest>(parsed)),
                      std::move(reply));
}

}  // namespace

void install_ipc_scheme(ShellState& shell, WebKitWebContext* web_context, std::string label) {
  std::string scheme(kBridgeScheme);
  // Without "secure", https pages have the scheme blocked as mixed content.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  // The page's origin differs from the bridge's, so its requests to this scheme are cross-origin
  // and need CORS to be enabled for it.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(
      web_context, scheme.c_str(), on_request, new EndpointData{&shell, std::move(label)},
      [](gpointer data) { delete static_cast<EndpointData*>(data); });
}

}  // namespace kavru::gtk
