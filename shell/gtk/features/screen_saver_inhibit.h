#pragma once
// Keeps the display awake for as long as the result lives, through the
// session's org.freedesktop.ScreenSaver service (Inhibit, then UnInhibit
// with its cookie). Everything is asynchronous; a session without the
// service, or without a bus, leaves the display to its own settings and
// says nothing.
#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/glib/gobject_ptr.h"

namespace kavru::gtk {

class ScreenSaverInhibit {
 public:
  // Asks the service on the session bus to hold the screensaver and idle
  // off, naming `application` and `reason` as the service shows them.
  static std::unique_ptr<ScreenSaverInhibit> start(std::string application, std::string reason);
  // Releases what was granted; a request still under way is dropped.
  ~ScreenSaverInhibit();
  ScreenSaverInhibit(const ScreenSaverInhibit&) = delete;
  ScreenSaverInhibit& operator=(const ScreenSaverInhibit&) = delete;

 private:
  ScreenSaverInhibit(std::string application, std::string reason);
  void on_bus(GDBusConnection* bus);
  void on_inhibited(GVariant* reply);

  std::string application_;
  std::string reason_;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<GDBusConnection> bus_;
  std::optional<std::uint32_t> cookie_;
};

}  // namespace kavru::gtk
