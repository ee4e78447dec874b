"""A GDK client that tells the monitors it sees come and go, one line each,
as a window of the program would see them:

    monitor <model> <x> <y> <width> <height>   each at the start, then
    ready
    monitor-added <model> <x> <y> <width> <height>
    monitor-removed <model>

On X11 a monitor's model is its RandR output's name ("DUMMY1"). Runs under
the system's python3, which has the GI bindings (python3-gi,
gir1.2-gtk-3.0), until it is ended."""
import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib  # noqa: E402


def say(*words):
    print(*words, flush=True)


def geometry(monitor):
    area = monitor.get_geometry()
    return (monitor.get_model(), area.x, area.y, area.width, area.height)


def main():
    if not Gdk.init_check(sys.argv)[0]:
        sys.exit("cannot open the display")
    display = Gdk.Display.get_default()
    for index in range(display.get_n_monitors()):
        say("monitor", *geometry(display.get_monitor(index)))
    display.connect("monitor-added", lambda _, monitor: say("monitor-added", *geometry(monitor)))
    display.connect("monitor-removed", lambda _, monitor: say("monitor-removed",
                                                              monitor.get_model()))
    say("ready")
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
