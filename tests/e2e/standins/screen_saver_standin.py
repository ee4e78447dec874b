"""A stand-in for the session's screensaver service on the test's private
bus: it owns org.freedesktop.ScreenSaver, answers Inhibit with a cookie and
UnInhibit with nothing, and writes one JSON line per call (and one when it
owns the name) on stdout. Runs under the system's python3, which has the GI
bindings (python3-gi)."""
import itertools
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = Gio.DBusNodeInfo.new_for_xml("""
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg type="s" name="application_name" direction="in"/>
      <arg type="s" name="reason_for_inhibit" direction="in"/>
      <arg type="u" name="cookie" direction="out"/>
    </method>
    <method name="UnInhibit">
      <arg type="u" name="cookie" direction="in"/>
    </method>
  </interface>
</node>""").interfaces[0]

cookies = itertools.count(4242)


def say(record):
    sys.stdout.write(json.dumps(record) + "\n")
    sys.stdout.flush()


def on_call(connection, sender, path, interface, method, parameters, invocation):
    arguments = parameters.unpack()
    if method == "Inhibit":
        cookie = next(cookies)
        say({"call": "Inhibit", "arguments": list(arguments), "cookie": cookie})
        invocation.return_value(GLib.Variant("(u)", (cookie,)))
    else:
        say({"call": "UnInhibit", "cookie": arguments[0]})
        invocation.return_value(None)


def on_bus(connection, name):
    connection.register_object("/org/freedesktop/ScreenSaver", INTERFACE, on_call, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.ScreenSaver", Gio.BusNameOwnerFlags.NONE,
                 on_bus, lambda connection, name: say({"owned": name}),
                 lambda connection, name: sys.exit("lost the name " + name))
GLib.MainLoop().run()
