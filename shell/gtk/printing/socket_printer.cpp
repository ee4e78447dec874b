#include "shell/gtk/printing/socket_printer.h"

#include <gio/gio.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <chrono>

#include "shell/gtk/glib/glib_ptr.h"
#include "shell/gtk/glib/gobject_ptr.h"

namespace kavru::gtk {

namespace {

// A printer on the shop's network answers within this; one that does not
// is off, or busy with a jam, and the page says so rather than wait.
constexpr guint kTimeoutSeconds = 5;
// How often the send queue is looked at while the printer takes the last
// bytes.
constexpr guint kDrainPollMilliseconds = 10;

Error failure(std::string_view step, const std::string& where, const GErrorPtr& error) {
  std::string why = error ? error->message : "unknown error";
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    why = "no answer within " + std::to_string(kTimeoutSeconds) + " s";
  }
  return Error{"the receipt printer at " + where + " " + std::string(step) + " (" + why + ")"};
}

// Whether every byte written has been acknowledged by the printer's end.
bool send_queue_empty(GSocket* socket) {
  int unsent = 0;
  return ioctl(g_socket_get_fd(socket), SIOCOUTQ, &unsent) == 0 && unsent == 0;
}

}  // namespace

Result<DirectSend> send_over_socket(const std::string& host, std::uint16_t port,
                                    const printing::PrinterJob& job, StatusCheck check) {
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
  GSocket* socket = g_socket_connection_get_socket(connection.get());
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection.get()));

  DirectSend sent;
  if (check != StatusCheck::skip) {
    const std::string_view queries = printing::kStatusQueries;
    if (!g_output_stream_write_all(out, queries.data(), queries.size(), nullptr, nullptr,
                                   &raw_error)) {
      error.reset(raw_error);
      return failure("did not take the data", where, error);
    }
    sent.status = printing::parse_status_answers(read_status_answers(g_socket_get_fd(socket)));
  }
  Result<std::string> bytes =
      check == StatusCheck::only ? std::string() : printing::bytes_for(job, sent.status);
  if (!bytes) return bytes.error();
  if (bytes->empty()) {
    g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
    return sent;
  }

  gsize written = 0;
  if (!g_output_stream_write_all(out, bytes->data(), bytes->size(), &written, nullptr,
                                 &raw_error)) {
    error.reset(raw_error);
    return failure("did not take the data", where, error);
  }
  if (!g_socket_shutdown(socket, FALSE, TRUE, &raw_error)) {
    error.reset(raw_error);
    return failure("did not take the data", where, error);
  }
  // Done once the printer has closed its end, or acknowledged every byte
  // while keeping the connection open; whatever it sends back meanwhile
  // (status bytes) is read and dropped.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
  for (;;) {
    if (send_queue_empty(socket)) break;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      g_set_error_literal(&raw_error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "timed out");
      error.reset(raw_error);
      return failure("did not finish reading the data", where, error);
    }
    const gint64 wait = std::min<gint64>(left.count(), kDrainPollMilliseconds * 1000);
    if (g_socket_condition_timed_wait(socket, G_IO_IN, wait, nullptr, nullptr)) {
      char discard[512];
      gssize got = g_socket_receive(socket, discard, sizeof discard, nullptr, &raw_error);
      if (got == 0) break;  // the printer closed its end: it has read everything
      if (got < 0) {
        error.reset(raw_error);
        return failure("did not finish reading the data", where, error);
      }
    }
  }
  g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
  return sent;
}

}  // namespace kavru::gtk
