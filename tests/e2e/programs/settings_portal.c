/* A stand-in for the desktop's settings portal, for the appearance tests.
 * usage: settings_portal <color-scheme>
 * Owns org.freedesktop.portal.Desktop on the session bus of the environment
 * and answers Read, ReadOne and ReadAll for org.freedesktop.appearance
 * color-scheme (0 no preference, 1 dark, 2 light). Prints "ready" once it
 * owns the name and one line per method call ("ReadOne", ...). Each line on
 * stdin is a new colour scheme: it is stored, SettingChanged is emitted, and
 * "changed <value>" printed once the signal is on its way. Ends at the end of
 * stdin. */
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define PORTAL_PATH "/org/freedesktop/portal/desktop"
/* The interface name is pasted into the introspection XML and used again when the signal is
   emitted, so both places must keep taking it from here. */
#define SETTINGS "org.freedesktop.portal.Settings"
#define APPEARANCE "org.freedesktop.appearance"
#define COLOR_SCHEME "color-scheme"

/* GDBus checks each call against this description before on_call runs: an undeclared method or
   other argument types are refused there, so on_call can unpack its parameters without checking
   their types. */
static const char introspection[] =
    "<node><interface name='" SETTINGS
    "'>"
    "<method name='ReadAll'><arg type='as' direction='in'/>"
    "<arg type='a{sa{sv}}' direction='out'/></method>"
    "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='out'/></method>"
    "<method name='ReadOne'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='out'/></method>"
    "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";

/* Set by main, then replaced by on_stdin; the D-Bus callbacks read it on the same main loop, so it
   needs no lock. */
static guint32 color_scheme;
static GDBusConnection* bus;
static GMainLoop* loop;

/* The flush matters when stdout is a pipe: the line would otherwise sit in the buffer while a test
   waits for it. */
static void say(const char* line) {
  printf("%s\n", line);
  fflush(stdout);
}

static void on_call(GDBusConnection* connection, const gchar* sender, const gchar* path,
                    const gchar* interface, const gchar* method, GVariant* parameters,
                    GDBusMethodInvocation* invocation, gpointer user_data) {
  (void)connection;
  (void)sender;
  (void)path;
  (void)interface;
  (void)user_data;
  /* Printed before any answer is sent, so calls that end in the not-found error are listed too. */
  say(method);
  /* The answer holds the one setting whatever namespaces the caller listed; each builder level
     opened here must be closed before the value is built. */
  if (strcmp(method, "ReadAll") == 0) {
    GVariantBuilder all;
    g_variant_builder_init(&all, G_VARIANT_TYPE("a{sa{sv}}"));
    g_variant_builder_open(&all, G_VARIANT_TYPE("{sa{sv}}"));
    g_variant_builder_add(&all, "s", APPEARANCE);
    g_variant_builder_open(&all, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&all, "{sv}", COLOR_SCHEME, g_variant_new_uint32(color_scheme));
    g_variant_builder_close(&all);
    g_variant_builder_close(&all);
    /* g_variant_new ends and consumes the builder, so it needs no clearing afterwards. */
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sa{sv}})", &all));
    return;
  }
  const gchar *name_space = NULL, *key = NULL;
  /* The & in the format borrows the strings from parameters, so they must not be freed. */
  g_variant_get(parameters, "(&s&s)", &name_space, &key);
  if (strcmp(name_space, APPEARANCE) != 0 || strcmp(key, COLOR_SCHEME) != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found");
    return;
  }
  GVariant* value = g_variant_new_uint32(color_scheme);
  /* Read wraps the value once more than ReadOne, as the portal does. */
  if (strcmp(method, "Read") == 0) value = g_variant_new_variant(value);
  /* With scheme 1, ReadOne answers (<uint32 1>) and Read answers (<<uint32 1>>). */
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

static GVariant* on_get_property(GDBusConnection* connection, const gchar* sender,
                                 const gchar* path, const gchar* interface, const gchar* name,
                                 GError** error, gpointer user_data) {
  (void)connection;
  (void)sender;
  (void)path;
  (void)interface;
  (void)name;
  (void)error;
  (void)user_data;
  /* The interface declares a single property, version, so the name needs no check; the value's
     type must stay the declared u. */
  return g_variant_new_uint32(2);
}

static gboolean on_stdin(GIOChannel* channel, GIOCondition condition, gpointer user_data) {
  (void)condition;
  (void)user_data;
  gchar* line = NULL;
  /* End of input and a read error both end the program here. */
  if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(loop);
    return G_SOURCE_REMOVE;
  }
  /* Parsing stops at the line's newline, so "2\n" gives 2; a line without digits gives 0. The
     value is stored before the signal goes out, so a client that reads back on the signal gets the
     new one. */
  color_scheme = (guint32)strtoul(line, NULL, 10);
  g_free(line);
  g_dbus_connection_emit_signal(
      bus, NULL, PORTAL_PATH, SETTINGS, "SettingChanged",
      g_variant_new("(ssv)", APPEARANCE, COLOR_SCHEME, g_variant_new_uint32(color_scheme)), NULL);
  /* Emitting only queues the message; the flush waits until it is written, so "changed" is not
     printed ahead of it. */
  g_dbus_connection_flush_sync(bus, NULL, NULL);
  printf("changed %u\n", color_scheme);
  fflush(stdout);
  return G_SOURCE_CONTINUE;
}

static void on_name_acquired(GDBusConnection* connection, const gchar* name, gpointer user_data) {
  (void)connection;
  (void)name;
  (void)user_data;
  say("ready");
}

static void on_name_lost(GDBusConnection* connection, const gchar* name, gpointer user_data) {
  (void)connection;
  (void)name;
  (void)user_data;
  /* Also reached when another process already owns the name, so a test gets exit status 1 instead
     of waiting for "ready". */
  fprintf(stderr, "settings_portal: could not own the portal's name\n");
  exit(1);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: settings_portal <color-scheme>\n");
    return 2;
  }
  color_scheme = (guint32)strtoul(argv[1], NULL, 10);
  GError* error = NULL;
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
  if (!bus) {
    fprintf(stderr, "settings_portal: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, NULL);
  static const GDBusInterfaceVTable vtable = {on_call, on_get_property, NULL, {0}};
  /* Registered before the name is requested, so a client that sees the name appear finds the
     object already there. */
  g_dbus_connection_register_object(bus, PORTAL_PATH, node->interfaces[0], &vtable, NULL, NULL,
                                    NULL);
  g_bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
                               on_name_acquired, on_name_lost, NULL, NULL);
  GIOChannel* input = g_io_channel_unix_new(0);
  /* G_IO_HUP is watched as well, so that a closed pipe wakes on_stdin and ends the program. */
  g_io_add_watch(input, G_IO_IN | G_IO_HUP | G_IO_ERR, on_stdin, NULL);
  /* Set after the callbacks are registered but before the loop runs; they are dispatched only from
     the loop, so on_stdin finds it set. */
  loop = g_main_loop_new(NULL, FALSE);
  g_main_loop_run(loop);
  return 0;
}
