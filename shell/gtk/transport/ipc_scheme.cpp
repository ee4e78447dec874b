// The bridge endpoint: POSTs to ipc://localhost/<command> become invocations.
#include <libsoup/soup.h>

#include <memory>

#include "bridge/bridge_endpoint.h"
#include "common/callback_boundary.h"
#include "page_scripts/bridge_names.h"
#include "shell/gtk/features/navigation_gate.h"
#include "shell/gtk/glib/glib_ptr.h"
#include "shell/gtk/glib/gobject_ptr.h"
#include "shell/gtk/shell_state.h"
#include "shell/gtk/transport/install_transports.h"
#include "shell/gtk/transport/scheme_reply.h"
#include "shell/gtk/view_document.h"

namespace kavru::gtk {

namespace {

constexpr gsize kBodyChunkSize = 65536;

struct EndpointData {
  ShellState* shell;
};

BridgeHttpRequest copy_request(WebKitURISchemeRequest* request) {
  BridgeHttpRequest out;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  out.method = method ? method : "GET";
  const char* path = webkit_uri_scheme_request_get_path(request);
  out.path = path ? path : "";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer data) {
          static_cast<HeaderMap*>(data)->add(name, value);
        },
        &out.headers);
  }
  return out;
}

// One request from its arrival to its answer. WebKit must be answered at
// most once, so every answer goes through `answer`.
struct PendingRequest {
  EndpointData* endpoint;
  std::string label;  // of the web view that asked
  GObjectPtr<WebKitURISchemeRequest> request;
  BridgeHttpRequest http;
  GObjectPtr<GInputStream> body_stream;
  // Navigations wait from the request's arrival until it is admitted: the
  // page may navigate right after it asked (window.print(); location = next),
  // and the command must find the document that asked still there.
  NavigationGate::Hold navigations_wait;
  bool answered = false;

  void answer(const SchemeResponse& response) {
    navigations_wait.reset();
    if (answered) return;
    answered = true;
    finish_scheme_request(request.get(), response);
  }
  void answer_internal_error() { answer(response_for_parse_failure("internal error")); }
};

void process(const std::shared_ptr<PendingRequest>& pending) {
  pending->endpoint->shell->bridge->receive_endpoint_request(
      pending->label, std::move(pending->http),
      [pending](const SchemeResponse& response) { pending->answer(response); });
  pending->navigations_wait.reset();
}

void read_more_body(std::shared_ptr<PendingRequest> pending);

// The pending request travels through each read as a heap-held reference:
// the read owns it until its callback takes it back.
using PendingReference = std::shared_ptr<PendingRequest>;

void on_body_chunk(GObject* stream, GAsyncResult* result, gpointer data) {
  PendingReference pending =
      std::move(*std::unique_ptr<PendingReference>(static_cast<PendingReference*>(data)));
  at_boundary(
      "the bridge endpoint's body read",
      [&] {
        GError* error = nullptr;
        GBytesPtr chunk(g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, &error));
        GErrorPtr read_error(error);
        if (!chunk) {
          // A body cut short must not be taken for the whole body.
          std::string message = std::string("failed to read the request body: ") +
                                (read_error ? read_error->message : "unknown error");
          return pending->answer(response_for_parse_failure(message));
        }
        gsize size = 0;
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk.get(), &size));
        if (size == 0) {
          pending->body_stream.reset();
          return process(pending);
        }
        if (pending->http.body.size() + size > kBridgeBodyLimit) {
          return pending->answer(response_for_parse_failure(body_too_large_message()));
        }
        pending->http.body.append(bytes, size);
        read_more_body(std::move(pending));
      },
      [&] {
        if (pending) pending->answer_internal_error();
      });
}

void read_more_body(std::shared_ptr<PendingRequest> pending) {
  GInputStream* stream = pending->body_stream.get();
  auto held = std::make_unique<PendingReference>(std::move(pending));
  g_input_stream_read_bytes_async(stream, kBodyChunkSize, G_PRIORITY_DEFAULT, nullptr,
                                  on_body_chunk, held.release());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto pending = std::make_shared<PendingRequest>();
  at_boundary(
      "the bridge endpoint",
      [&] {
        pending->endpoint = static_cast<EndpointData*>(data);
        pending->request = GObjectPtr<WebKitURISchemeRequest>::retain(request);
        pending->http = copy_request(request);
        // A view the shell does not follow (gone already) has no label: the
        // request is then refused as one from no web view.
        if (ViewDocument* view = pending->endpoint->shell->host.find_view(
                webkit_uri_scheme_request_get_web_view(request))) {
          pending->label = view->label();
          pending->navigations_wait = view->navigation_gate().hold();
        }
        if (auto answer = answer_without_admission(pending->http.method)) {
          return pending->answer(*answer);
        }
        pending->body_stream =
            GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
        if (!pending->body_stream) return process(pending);
        read_more_body(std::move(pending));
      },
      [&] {
        if (pending && pending->request) pending->answer_internal_error();
      });
}

}  // namespace

void install_ipc_scheme(ShellState& shell, WebKitWebContext* web_context) {
  std::string scheme(kBridgeScheme);
  // Without "secure", https pages have the scheme blocked as mixed content.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The context owns the endpoint's data and frees it with the scheme.
  auto endpoint = std::make_unique<EndpointData>(EndpointData{&shell});
  webkit_web_context_register_uri_scheme(
      web_context, scheme.c_str(), on_request, endpoint.release(),
      [](gpointer data) { std::unique_ptr<EndpointData>(static_cast<EndpointData*>(data)); });
}

}  // namespace kavru::gtk
