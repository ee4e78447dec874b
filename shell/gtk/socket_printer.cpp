#include "shell/gtk/socket_printer.h"

#include <gio/gio.h>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/gobject_ptr.h"

namespace kavru::gtk {

namespace {

// A printer on the shop's network answers within this; one that does not
// is off, or busy with a jam, and the page says so rather than wait.
constexpr guint kTimeoutSeconds = 5;
// Status bytes a printer may send back while it works; one that keeps
// sending past this is taken to have read everything.
constexpr gsize kBackChannelLimit = 64 * 1024;

Error failure(std::string_view step, const std::string& where, const GErrorPtr& error) {
  std::string why = error ? error->message : "unknown error";
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    why = "no answer within " + std::to_string(kTimeoutSeconds) + " s";
  }
  return Error{"the receipt printer at " + where + " " + std::string(step) + " (" + why + ")"};
}

}  // namespace

Result<void> send_over_socket(const std::string& host, std::uint16_t port, std::string_view bytes) {
  const std::string where =
      (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
  auto client = GObjectPtr<GSocketClient>::adopt(g_socket_client_new());
  // Covers the connection and every read and write on it.
  g_socket_client_set_timeout(client.get(), kTimeoutSeconds);
  GError* raw_error = nullptr;
  auto connection = GObjectPtr<GSocketConnection>::adopt(
      g_socket_client_connect_to_host(client.get(), host.c_str(), port, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!connection) return failure("cannot be reached", where, error);

  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection.get()));
  gsize written = 0;
  if (!g_output_stream_write_all(out, bytes.data(), bytes.size(), &written, nullptr, &raw_error)) {
    error.reset(raw_error);
    return failure("did not take the data", where, error);
  }
  GSocket* socket = g_socket_connection_get_socket(connection.get());
  if (!g_socket_shutdown(socket, FALSE, TRUE, &raw_error)) {
    error.reset(raw_error);
    return failure("did not take the data", where, error);
  }
  // Whatever the printer sends back (status bytes) is read and dropped until
  // it closes the connection.
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection.get()));
  char discard[512];
  for (gsize back = 0; back < kBackChannelLimit;) {
    gssize got = g_input_stream_read(in, discard, sizeof discard, nullptr, &raw_error);
    if (got == 0) break;
    if (got < 0) {
      error.reset(raw_error);
      return failure("did not finish reading the data", where, error);
    }
    back += static_cast<gsize>(got);
  }
  g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
  return {};
}

}  // namespace kavru::gtk
