/*
 * Converts a finished response into WebKit's form and answers the request with it; the bridge
 * endpoint and the local content scheme both end here.
 */
#include "shell/gtk/transport/scheme_reply.h"

#include "shell/gtk/glib/glib_ptr.h"
#include "shell/gtk/glib/gobject_ptr.h"

namespace kavru::gtk {

void finish_scheme_request(WebKitURISchemeRequest* request, const SchemeResponse& response) {
  // Copies the body, so the caller may free `response` on return while WebKit still reads the
  // stream.
  GBytesPtr bytes(g_bytes_new(response.body.data(), response.body.size()));
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto reply = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
  webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
  if (const std::string* type = response.headers.find("Content-Type")) {
    webkit_uri_scheme_response_set_content_type(reply.get(), type->c_str());
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers.fields()) {
    // Appending keeps repeated names as separate fields, where replacing would leave only the last
    // value.
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes `headers`
  // Comes last, since the reply must be complete when WebKit takes it.
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

}  // namespace kavru::gtk
