/*
 * Decides between light and dark from three sources held together in reading_: the settings
 * portal, the GSettings key and the toolkit theme. Handlers store what changed in reading_ and
 * call decide(), which passes the whole reading to follower_ and the resulting step to apply().
 * The GSettings key only stands in for the portal: it is read and watched when there is no bus, no
 * portal or a failed read, and dropped once the portal gives a value. A forced theme skips all of
 * this and applies one step from start(). Callbacks carry `this` as a raw pointer, so the
 * destructor has to end them.
 */
#include "shell/gtk/features/theme_follower.h"

#include <string>
#include <string_view>

#include "common/callback_boundary.h"
#include "shell/gtk/glib/glib_ptr.h"

namespace kavru::gtk {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearanceNamespace = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";
// ReadOne answers the value itself; portals older than it have only Read,
// which wraps the value in one more variant.
constexpr const char* kReadOne = "ReadOne";
constexpr const char* kRead = "Read";

constexpr const char* kDesktopSchema = "org.gnome.desktop.interface";
constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";

// An absent option stays empty instead of becoming light, which keeps "not forced" distinct from
// "forced light".
std::optional<theme::Appearance> appearance_of(std::optional<Theme> option) {
  if (!option) return std::nullopt;
  return *option == Theme::dark ? theme::Appearance::dark : theme::Appearance::light;
}

std::string toolkit_theme_name(GtkSettings* settings) {
  // GTK_THEME replaces the configured theme in every GTK program, and names
  // a variant as "Name:variant".
  if (const char* forced = g_getenv("GTK_THEME"); forced && *forced) return forced;
  // g_object_get hands out a copy of the string, so it is freed here once std::string has its own.
  // An unset name becomes "". With GTK_THEME set to "Adwaita:dark" this point is not reached and
  // the result is "Adwaita:dark", variant included.
  gchar* name = nullptr;
  g_object_get(settings, "gtk-theme-name", &name, nullptr);
  std::string result = name ? name : "";
  g_free(name);
  return result;
}

// Used once, by the constructor. Later theme changes refresh the name alone, because apply()
// writes the dark preference and reading it back would return this program's own choice.
theme::ToolkitTheme read_toolkit_theme(GtkSettings* settings) {
  gboolean prefers_dark = FALSE;
  g_object_get(settings, kPreferDark, &prefers_dark, nullptr);
  return {toolkit_theme_name(settings), prefers_dark != FALSE};
}

// Unwraps any depth of variants, so the answers of both read methods fit: ReadOne's value arrives
// here as a plain uint32, Read's as a variant around it, which takes one turn of the loop. A value
// of another type counts as no preference.
theme::Preference preference_of_variant(GVariant* value) {
  GVariantPtr inner(g_variant_ref(value));
  while (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_VARIANT)) {
    // The inner value is fetched, with a reference of its own, before reset() releases the
    // container it came from.
    inner.reset(g_variant_get_variant(inner.get()));
  }
  if (!g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_UINT32)) return theme::Preference::none;
  return theme::preference_of_portal_value(g_variant_get_uint32(inner.get()));
}

// The desktop setting, where its schema is installed: GSettings ends the
// program when asked for a schema or key that does not exist.
GSettingsSchema* desktop_schema() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return nullptr;
  // TRUE also searches the parent sources. The schema comes back with a reference that passes to
  // the caller, so the path that rejects it for lacking the key must release it.
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, kDesktopSchema, TRUE);
  if (schema && !g_settings_schema_has_key(schema, kColorSchemeKey)) {
    g_settings_schema_unref(schema);
    return nullptr;
  }
  return schema;
}

}  // namespace

std::unique_ptr<ThemeFollower> ThemeFollower::attach(const WindowParts& parts,
                                                     std::optional<Theme> forced) {
  std::unique_ptr<ThemeFollower> follower(new ThemeFollower(parts, forced));
  if (follower->follower_.follows_system()) {
    follower->follow_desktop();
  } else {
    follower->apply(follower->follower_.start());
  }
  return follower;
}

ThemeFollower::ThemeFollower(const WindowParts& parts, std::optional<Theme> forced)
    : parts_(parts),
      toolkit_settings_(gtk_widget_get_settings(GTK_WIDGET(parts.window))),
      follower_(appearance_of(forced)) {
  // Read before this program sets the preference itself.
  reading_.toolkit = read_toolkit_theme(toolkit_settings_);
}

ThemeFollower::~ThemeFollower() {
  if (portal_watch_) g_bus_unwatch_name(portal_watch_);
  if (portal_subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), portal_subscription_);
  // The callback of a cancelled read still runs, possibly after this object is gone. The
  // cancellation error is what makes it return before it touches `self`.
  if (portal_read_) g_cancellable_cancel(portal_read_.get());
  forget_desktop_setting();
}

void ThemeFollower::follow_desktop() {
  toolkit_signals_ = std::make_unique<SignalScope>(toolkit_settings_, this);
  connect_signal<"notify::gtk-theme-name", &ThemeFollower::on_toolkit_theme_changed>(
      toolkit_settings_, this);

  // The application's own connection: without a session bus there is none,
  // and nothing waits for one.
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(parts_.application));
  // Without a bus the decision is made before attach() returns. With one it is left to the
  // callbacks set up below.
  if (!bus) {
    read_desktop_setting();
    decide();
    return;
  }
  bus_ = GObjectPtr<GDBusConnection>::retain(bus);
  // Subscribed before the first read is sent, so a change that follows the portal's answer is not
  // missed. The namespace is matched against the signal's first argument; the key has to be
  // checked in the handler.
  portal_subscription_ = g_dbus_connection_signal_subscribe(
      bus, kPortalName, kPortalSettings, "SettingChanged", kPortalPath, kAppearanceNamespace,
      G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
          GVariant* parameters, gpointer self) {
        at_boundary("the settings portal's SettingChanged", [&] {
          static_cast<ThemeFollower*>(self)->on_portal_setting_changed(parameters);
        });
      },
      this, nullptr);
  // Watching the name asks the bus who owns it and starts nothing: a session
  // without a portal answers at once that there is none, and a portal that
  // starts or ends later is followed too.
  portal_watch_ = g_bus_watch_name_on_connection(
      bus, kPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        at_boundary("the settings portal's arrival",
                    [&] { static_cast<ThemeFollower*>(self)->on_portal_appeared(); });
      },
      +[](GDBusConnection*, const gchar*, gpointer self) {
        at_boundary("the settings portal's departure",
                    [&] { static_cast<ThemeFollower*>(self)->on_portal_vanished(); });
      },
      this, nullptr);
}

// Each arrival begins with ReadOne again, since the portal that now owns the name may know it even
// if the previous one did not.
void ThemeFollower::on_portal_appeared() { read_portal(kReadOne); }

void ThemeFollower::on_portal_vanished() {
  // Cancelled first, so that a late answer cannot put back the portal value cleared below. An
  // empty reading_.portal means that no portal has spoken, unlike Preference::none, which is an
  // answer.
  if (portal_read_) g_cancellable_cancel(portal_read_.get());
  portal_read_.reset();
  reading_.portal.reset();
  read_desktop_setting();
  decide();
}

void ThemeFollower::read_portal(const char* method) {
  if (portal_read_) g_cancellable_cancel(portal_read_.get());
  portal_read_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  // Only the pointer is kept, so `method` must outlive the read; both callers pass constants. The
  // reply type given below turns an answer of another shape into an error, which lets
  // on_portal_read unpack it unchecked.
  portal_method_ = method;
  g_dbus_connection_call(bus_.get(), kPortalName, kPortalPath, kPortalSettings, method,
                         g_variant_new("(ss)", kAppearanceNamespace, kColorSchemeKey),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                         portal_read_.get(), &ThemeFollower::portal_read_finished, this);
}

void ThemeFollower::portal_read_finished(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  // Uses the connection from `source`, not bus_, because `self` may already be destroyed. The call
  // must be finished even then, to collect the reply or the error.
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
  GErrorPtr failure(error);
  // A cancelled read belongs to a follower that asked again or is gone.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  at_boundary("the settings portal's answer",
              [&] { static_cast<ThemeFollower*>(self)->on_portal_read(reply.get(), error); });
}

void ThemeFollower::on_portal_read(GVariant* reply, const GError* error) {
  // Cleared before anything else: read_portal() below stores a new cancellable here, which a later
  // reset would drop.
  portal_read_.reset();
  if (error) {
    // Falls back only from ReadOne to Read. If Read is unknown too, the condition is false and the
    // desktop setting takes over, so there is no endless retry.
    if (std::string_view(portal_method_) == kReadOne &&
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
      read_portal(kRead);
      return;
    }
    // A portal that does not know the setting states nothing: as without one.
    reading_.portal.reset();
    read_desktop_setting();
    decide();
    return;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  GVariantPtr owned(value);
  reading_.portal = preference_of_variant(value);
  // From here the portal decides, even if it stated no preference; the setting's handler must not
  // trigger decisions any more.
  forget_desktop_setting();
  decide();
}

void ThemeFollower::on_portal_setting_changed(GVariant* parameters) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // "&s" lends strings that live inside `parameters`, while "v" returns a new reference, which
  // `owned` releases on every path.
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  GVariantPtr owned(value);
  if (std::string_view(name_space) != kAppearanceNamespace ||
      std::string_view(key) != kColorSchemeKey) {
    return;
  }
  reading_.portal = preference_of_variant(value);
  forget_desktop_setting();
  decide();
}

void ThemeFollower::read_desktop_setting() {
  // The object and its handler are made once and then reused, so repeated calls only read the
  // value again and never connect twice.
  if (!desktop_setting_) {
    GSettingsSchema* schema = desktop_schema();
    if (!schema) {
      reading_.setting.reset();
      return;
    }
    desktop_setting_ = GObjectPtr<GSettings>::adopt(g_settings_new_full(schema, nullptr, nullptr));
    g_settings_schema_unref(schema);
    connect_signal<"changed::color-scheme", &ThemeFollower::on_desktop_setting_changed>(
        desktop_setting_.get(), this);
  }
  // Has to come after the handler is connected: GSettings reports changes of a key only once it
  // has been read with a handler in place.
  gchar* value = g_settings_get_string(desktop_setting_.get(), kColorSchemeKey);
  reading_.setting = theme::preference_of_setting(value ? value : "");
  g_free(value);
}

void ThemeFollower::forget_desktop_setting() {
  // Disconnected explicitly, because dropping this reference need not destroy the object if
  // something else still holds it. Calling this with no setting held is harmless.
  if (desktop_setting_) g_signal_handlers_disconnect_by_data(desktop_setting_.get(), this);
  desktop_setting_.reset();
  reading_.setting.reset();
}

void ThemeFollower::on_desktop_setting_changed(const gchar*) {
  read_desktop_setting();
  decide();
}

void ThemeFollower::on_toolkit_theme_changed(GParamSpec*) {
  reading_.toolkit.name = toolkit_theme_name(toolkit_settings_);
  decide();
}

void ThemeFollower::decide() { apply(follower_.on_reading(reading_)); }

void ThemeFollower::apply(const theme::Step& step) {
  // An empty step.apply means there is nothing to do, neither a write nor an event.
  if (!step.apply) return;
  gboolean dark = *step.apply == theme::Appearance::dark;
  gboolean now = FALSE;
  g_object_get(toolkit_settings_, kPreferDark, &now, nullptr);
  // Every change makes the web view restyle the page; skip the ones that
  // change nothing.
  if (now != dark) g_object_set(toolkit_settings_, kPreferDark, dark, nullptr);
  // Independent of the write above: if GTK already prefers dark and the step asks for dark with
  // raise_changed, nothing is set but the page still gets its event.
  if (step.raise_changed && parts_.window) {
    parts_.raise_event("theme-changed", std::string(theme::appearance_name(*step.apply)));
  }
}

}  // namespace kavru::gtk
