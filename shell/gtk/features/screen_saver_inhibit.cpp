#include "shell/gtk/features/screen_saver_inhibit.h"

#include <utility>

#include "common/callback_boundary.h"
#include "shell/gtk/glib/glib_ptr.h"

namespace kavru::gtk {

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

// A session without the service goes on without it: nothing is started for
// it, and the failure is not worth a line on a till's log.
constexpr GDBusCallFlags kCallFlags = G_DBUS_CALL_FLAGS_NO_AUTO_START;

bool cancelled(const GError* error) {
  return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

std::unique_ptr<ScreenSaverInhibit> ScreenSaverInhibit::start(std::string application,
                                                              std::string reason) {
  std::unique_ptr<ScreenSaverInhibit> inhibit(
      new ScreenSaverInhibit(std::move(application), std::move(reason)));
  // The callbacks take the object only when not cancelled: the destructor
  // cancels first, so they never see it gone.
  g_bus_get(
      G_BUS_TYPE_SESSION, inhibit->cancellable_.get(),
      +[](GObject*, GAsyncResult* result, gpointer self) {
        GError* raw_error = nullptr;
        auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, &raw_error));
        GErrorPtr error(raw_error);
        if (cancelled(error.get()) || !bus) return;
        at_boundary("the session bus for the screensaver",
                    [&] { static_cast<ScreenSaverInhibit*>(self)->on_bus(bus.get()); });
      },
      inhibit.get());
  return inhibit;
}

ScreenSaverInhibit::ScreenSaverInhibit(std::string application, std::string reason)
    : application_(std::move(application)),
      reason_(std::move(reason)),
      cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {}

ScreenSaverInhibit::~ScreenSaverInhibit() {
  g_cancellable_cancel(cancellable_.get());
  if (!bus_ || !cookie_) return;
  g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "UnInhibit",
                         g_variant_new("(u)", *cookie_), nullptr, kCallFlags, -1, nullptr, nullptr,
                         nullptr);
  // The process may end right after this: the message must be on its way.
  g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
}

void ScreenSaverInhibit::on_bus(GDBusConnection* bus) {
  bus_ = GObjectPtr<GDBusConnection>::retain(bus);
  g_dbus_connection_call(
      bus, kService, kPath, kInterface, "Inhibit",
      g_variant_new("(ss)", application_.c_str(), reason_.c_str()), G_VARIANT_TYPE("(u)"),
      kCallFlags, -1, cancellable_.get(),
      +[](GObject* connection, GAsyncResult* result, gpointer self) {
        GError* raw_error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &raw_error);
        GErrorPtr error(raw_error);
        if (cancelled(error.get()) || !reply) return;
        at_boundary("the screensaver's answer",
                    [&] { static_cast<ScreenSaverInhibit*>(self)->on_inhibited(reply); });
        g_variant_unref(reply);
      },
      this);
}

void ScreenSaverInhibit::on_inhibited(GVariant* reply) {
  guint32 cookie = 0;
  g_variant_get(reply, "(u)", &cookie);
  cookie_ = cookie;
}

}  // namespace kavru::gtk
