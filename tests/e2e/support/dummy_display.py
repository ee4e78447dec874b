"""An X server with several monitors that come and go, for tests of what the
program does across monitors: Xorg with its dummy video driver. Xvfb shows
one monitor per screen and cannot plug one in; the dummy driver has sixteen
outputs, DUMMY0 to DUMMY15, that RandR turns on and off as a person plugs
and unplugs a monitor.

A module runs on it as a whole with `X_SERVER = "xorg-dummy"` (run_module.py
then starts no Xvfb, and `shared()` is its server), or one test class with
the `OnADummyDisplay` mixin.
"""
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

XORG_DUMMY = "xorg-dummy"

# The server itself, not /usr/bin/Xorg: where the setuid wrapper of
# xserver-xorg-legacy is installed, /usr/bin/Xorg goes through it, and it lets
# only a console user start a server and then reads configurations from X's
# own folders alone. Started directly, the server runs as whoever runs the
# tests, root or not, and reads the configuration it is given.
_XORG_SERVERS = ("/usr/lib/xorg/Xorg", "Xorg")

# No input devices are looked for (there are none to find; key and pointer
# events come through XTEST). The video memory is the driver's limit on the
# screen size, generous here for several large monitors side by side.
_CONFIG = """\
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5-1000
  VertRefresh 5-200
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 1080
  EndSubSection
EndSection
"""

_START_SECONDS = 30
_XRANDR_SECONDS = 30


def modeline(width, height, refresh=60.0):
    """A mode of `width` x `height` by the VESA coordinated video timings
    (normal blanking): its pixel clock in MHz, its horizontal and vertical
    display, sync start, sync end and total. The dummy driver takes any mode
    within the configured sync ranges; these are the timings a real monitor
    of that size would announce. A width that is no multiple of the 8-pixel
    cell keeps its size, with the blanking of the next wider one."""
    cell = 8
    cell_width = -(-width // cell) * cell
    min_v_porch, min_vsync_back_porch_us = 3, 550.0
    # The vertical sync width tells the aspect ratio.
    ratios = ((4, 3, 4), (16, 9, 5), (16, 10, 6), (5, 4, 7), (15, 9, 7))
    vsync = next((lines for w, h, lines in ratios if height * w == cell_width * h), 10)
    h_period_us = (1e6 / refresh - min_vsync_back_porch_us) / (height + min_v_porch)
    vsync_back_porch = max(int(min_vsync_back_porch_us / h_period_us) + 1, vsync + min_v_porch)
    v_total = height + vsync_back_porch + min_v_porch
    blank_percent = max(30.0 - 300.0 * h_period_us / 1000.0, 20.0)
    h_blank = int(cell_width * blank_percent / (100.0 - blank_percent))
    h_blank -= h_blank % (2 * cell)
    h_total = cell_width + h_blank
    h_sync_end = cell_width + h_blank // 2
    # The sync is 8% of the line, its start moved on to the next cell.
    h_sync_start = h_sync_end - h_total * 8 // 100
    h_sync_start += cell - h_sync_start % cell
    clock_khz = int(h_total * 1000.0 / h_period_us)
    clock_khz -= clock_khz % 250
    v_sync_start = height + min_v_porch
    return (clock_khz / 1000.0, (width, h_sync_start, h_sync_end, h_total),
            (height, v_sync_start, v_sync_start + vsync, v_total))


def _read_line(fd, timeout):
    """A line from the pipe `fd`, or what came before its end or the time-out.
    The server writes the number and its newline apart: the pipe stays open
    until both came, or the second write fails and the server with it."""
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        ready, _, _ = select.select([fd], [], [], max(deadline - time.monotonic(), 0))
        chunk = os.read(fd, 64) if ready else b""
        if not chunk:
            break
        data += chunk
    return data.decode().strip()


def _xorg():
    for server in _XORG_SERVERS:
        found = shutil.which(server)
        if found:
            return found
    raise RuntimeError("no Xorg server: scripts/deps.sh installs xserver-xorg-core")


class DummyDisplay:
    """Xorg with the dummy driver on a free display number, its configuration
    and log in a folder of its own, removed when it stops. `monitors` are
    (output, width, height) plugged in at the start, left to right."""

    def __init__(self, monitors=(("DUMMY0", 1920, 1080),)):
        self.initial_monitors = tuple(monitors)
        self.display = None
        self.pid = None
        self._server = None
        self._folder = None
        self._modes = set()  # modes made on this server
        self._output_modes = set()  # (output, mode) added

    # -- the server -------------------------------------------------------
    def start(self):
        self._folder = tempfile.mkdtemp(prefix="dummy-display-")
        try:
            self._start_server()
            self._xrandr("--query")  # answers
            left = None
            for output, width, height in self.initial_monitors:
                self.plug(output, width, height, right_of=left)
                left = output
            self.wait_monitors(len(self.initial_monitors))
        except BaseException:
            self.stop()
            raise
        return self

    def _start_server(self):
        config = os.path.join(self._folder, "xorg.conf")
        with open(config, "w") as f:
            f.write(_CONFIG)
        # A configuration folder of its own (empty) instead of
        # /etc/X11/xorg.conf.d, where a desktop's own drivers may be named.
        os.mkdir(os.path.join(self._folder, "xorg.conf.d"))
        # The server writes the display number it took to the pipe once it
        # accepts clients: neither a race for the number nor a wait.
        read_end, write_end = os.pipe()
        try:
            with open(os.path.join(self._folder, "stderr"), "wb") as stderr:
                self._server = subprocess.Popen(
                    [_xorg(), "-displayfd", str(write_end), "-config", config, "-configdir",
                     os.path.join(self._folder, "xorg.conf.d"), "-logfile",
                     os.path.join(self._folder, "xorg.log"), "-noreset", "-nolisten", "tcp",
                     "-novtswitch", "-sharevts"],
                    pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=stderr)
            self.pid = self._server.pid
            os.close(write_end)
            write_end = None
            number = _read_line(read_end, _START_SECONDS)
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        if not number:
            raise RuntimeError("Xorg with the dummy driver did not start within %ds (%s): %s" % (
                _START_SECONDS, self._server.poll(), self._said()))
        self.display = ":" + number

    def _said(self):
        """The errors the server logged, or the end of what it wrote on
        stderr when it did not get as far as its log, for a failure's message."""
        lines = []
        for name, wanted in (("xorg.log", "(EE)"), ("stderr", "")):
            try:
                with open(os.path.join(self._folder, name), errors="replace") as f:
                    lines = [line.strip() for line in f if wanted in line and line.strip()]
            except OSError:
                continue
            if lines:
                break
        return " | ".join(lines[-10:])

    def stop(self):
        if self._server and self._server.poll() is None:
            self._server.send_signal(signal.SIGTERM)
            try:
                self._server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._server.kill()
                self._server.wait(timeout=10)
        self._server = None
        if self._folder:
            shutil.rmtree(self._folder, ignore_errors=True)
            self._folder = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def env(self):
        """The environment a client of this server needs."""
        return {"DISPLAY": self.display}

    # -- monitors ---------------------------------------------------------
    def _xrandr(self, *args):
        done = subprocess.run(["xrandr", *args], env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, text=True, timeout=_XRANDR_SECONDS)
        if done.returncode != 0:
            raise RuntimeError("xrandr %s: %s" % (" ".join(args), done.stderr.strip()))
        return done.stdout

    def _mode(self, output, width, height):
        """A mode of that size that `output` can take, made and added to it
        the first time it is asked for."""
        clock, horizontal, vertical = modeline(width, height)
        name = "%dx%d_test" % (width, height)
        if name not in self._modes:
            self._xrandr("--newmode", name, "%.2f" % clock, *map(str, horizontal + vertical),
                         "-hsync", "+vsync")
            self._modes.add(name)
        if (output, name) not in self._output_modes:
            self._xrandr("--addmode", output, name)
            self._output_modes.add((output, name))
        return name

    def plug(self, output, width, height, right_of=None):
        """Turns `output` ("DUMMY1") on at `width` x `height`, right of the
        output `right_of`, or at the screen's top left without it."""
        place = ["--right-of", right_of] if right_of else ["--pos", "0x0"]
        self._xrandr("--output", output, "--mode", self._mode(output, width, height), *place)
        self._probe()

    def unplug(self, output):
        self._xrandr("--output", output, "--off")
        self._probe()

    def _probe(self):
        """Has the server look at its outputs, as it does when a monitor is
        plugged into a real one. It holds back the notifications of a new
        configuration from its clients (GDK, the window manager) until it
        next does: without this, they would not see the change."""
        self._xrandr("--query")

    def monitors(self):
        """The active monitors as (name, x, y, width, height), in RandR's
        order."""
        found = []
        for line in self._xrandr("--listmonitors").splitlines()[1:]:
            match = re.match(r"\s*\d+: [+*]*(\S+) (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)", line)
            if match:
                name, width, height, x, y = match.groups()
                found.append((name, int(x), int(y), int(width), int(height)))
        return found

    def wait_monitors(self, count, timeout=10):
        """Waits until `count` monitors are active; returns them."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.monitors()
            if len(found) == count:
                return found
            if time.monotonic() > deadline:
                raise TimeoutError("%d monitors, not %d, after %ss: %s" % (
                    len(found), count, timeout, found))
            time.sleep(0.05)


_shared = None


def shared():
    """The DummyDisplay run_module.py started for a module whose X_SERVER is
    "xorg-dummy"."""
    if _shared is None:
        raise RuntimeError('no dummy display: the module sets X_SERVER = "xorg-dummy"')
    return _shared


def share(display):
    global _shared
    _shared = display


class OnADummyDisplay:
    """Mixed into a test case ahead of its base (and ahead of
    UnderAWindowManager, whose window manager then runs on it): the class
    runs on a DummyDisplay of its own, `cls.dummy_display`, with DISPLAY
    naming it meanwhile; the module's other classes stay on its server.
    `dummy_monitors` are the monitors it starts with."""

    dummy_monitors = (("DUMMY0", 1920, 1080),)

    @classmethod
    def setUpClass(cls):
        cls.dummy_display = DummyDisplay(cls.dummy_monitors).start()
        cls.addClassCleanup(cls.dummy_display.stop)
        cls.addClassCleanup(_restore_display, os.environ.get("DISPLAY"))
        os.environ["DISPLAY"] = cls.dummy_display.display
        super().setUpClass()


def _restore_display(display):
    if display is None:
        os.environ.pop("DISPLAY", None)
    else:
        os.environ["DISPLAY"] = display
