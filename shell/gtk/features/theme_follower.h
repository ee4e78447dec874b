#pragma once
// Draws the window light or dark (see policy/appearance_follower.h): forced by the
// window's `theme` option, or following the desktop's colour scheme as the
// settings portal, the desktop setting or the toolkit theme tell it, at start
// and whenever it changes. GTK's dark-theme preference carries the choice to
// the menu bar and to the page's `prefers-color-scheme`; each later change
// raises the window's `theme-changed` event.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "config/window_config.h"
#include "policy/appearance_follower.h"
#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/gobject_ptr.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class ThemeFollower {
 public:
  // Applies the first appearance it can decide on the window of `parts`, which must
  // outlive the result. Never waits for the desktop: the portal is asked
  // asynchronously and only while it is on the bus.
  static std::unique_ptr<ThemeFollower> attach(const WindowParts& parts,
                                               std::optional<Theme> forced);
  ~ThemeFollower();
  ThemeFollower(const ThemeFollower&) = delete;
  ThemeFollower& operator=(const ThemeFollower&) = delete;

 private:
  ThemeFollower(const WindowParts& parts, std::optional<Theme> forced);

  void follow_desktop();
  void on_portal_appeared();
  void on_portal_vanished();
  void read_portal(const char* method);
  void on_portal_read(GVariant* value, const GError* error);
  void on_portal_setting_changed(GVariant* parameters);
  void read_desktop_setting();
  void forget_desktop_setting();
  void on_desktop_setting_changed(const gchar* key);
  void on_toolkit_theme_changed(GParamSpec* property);
  void decide();
  void apply(const theme::Step& step);

  static void portal_read_finished(GObject* source, GAsyncResult* result, gpointer self);

  WindowParts parts_;
  GtkSettings* toolkit_settings_;  // the screen's, alive as long as the display
  theme::AppearanceFollower follower_;
  theme::SystemReading reading_;
  GObjectPtr<GDBusConnection> bus_;
  guint portal_watch_ = 0;
  guint portal_subscription_ = 0;
  const char* portal_method_ = nullptr;  // of the read in flight
  GObjectPtr<GCancellable> portal_read_;
  GObjectPtr<GSettings> desktop_setting_;
  std::unique_ptr<SignalScope> toolkit_signals_;
};

}  // namespace kavru::gtk
