"""The kiosk keeps the display on through the X server's own screen saver and
DPMS, which blank a till's display where no screen-saver service takes the
session bus inhibit (a bare window manager session), and leaves both as it
found them when it ends.

Xvfb carries the MIT-SCREEN-SAVER extension but not DPMS: there the screen
saver is watched through the extension's own report, and the DPMS test skips
itself."""
import ctypes
import os
import re
import signal
import subprocess
import time
import unittest

from harness import NO_SESSION_BUS, xdotool
from shell_support import focus, wait_for
from test_kiosk import hold_chord, start_kiosk
from window_manager import UnderAWindowManager

# The screen saver's time-out while a test runs, in seconds: short, so that
# the server's idle clock passes it within the test.
SAVER_SECONDS = 2
# The MIT-SCREEN-SAVER extension's states.
SAVER_OFF, SAVER_ON = 0, 1


class _SaverInfo(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong),
                ("event_mask", ctypes.c_ulong)]


class XConnection:
    """A connection of the test's own to the X server. Besides asking the
    screen saver's state it keeps the server from resetting (Xvfb goes back
    to its defaults, the settings under test among them, whenever its last
    client leaves)."""

    def __init__(self):
        self._x11 = ctypes.CDLL("libX11.so.6")
        self._xss = ctypes.CDLL("libXss.so.1")
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self._x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self._x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                    ctypes.POINTER(_SaverInfo)]
        self._display = self._x11.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("no X display %r" % os.environ.get("DISPLAY"))

    def saver(self):
        """The screen saver's state (SAVER_OFF, SAVER_ON) and how long the
        server has seen no input, in seconds."""
        info = _SaverInfo()
        if not self._xss.XScreenSaverQueryInfo(self._display,
                                               self._x11.XDefaultRootWindow(self._display),
                                               ctypes.byref(info)):
            raise RuntimeError("the X server has no MIT-SCREEN-SAVER extension")
        return info.state, info.idle / 1000

    def close(self):
        self._x11.XCloseDisplay(self._display)


def saver_states_until_idle(x, seconds, timeout=30):
    """The screen saver's states, read until the server has seen no input
    for `seconds`."""
    deadline = time.monotonic() + timeout
    seen = set()
    while True:
        state, idle = x.saver()
        seen.add(state)
        if idle >= seconds:
            return seen
        if time.monotonic() > deadline:
            raise TimeoutError("input kept coming: idle %.1f s after %s s" % (idle, timeout))
        time.sleep(0.2)


def xset(*args):
    return subprocess.run(["xset", *args], capture_output=True, text=True, check=True).stdout


def saver_settings():
    """The screen saver's time-out and cycle as `xset q` shows them."""
    found = re.search(r"timeout:\s+(\d+)\s+cycle:\s+(\d+)", xset("q"))
    return int(found.group(1)), int(found.group(2))


def dpms_settings():
    """`xset q`'s DPMS part: whether it is on, its three time-outs and the
    monitor's level; None where the server has no DPMS."""
    text = xset("q")
    if "Server does not have the DPMS Extension" in text:
        return None
    times = re.search(r"Standby:\s+(\d+)\s+Suspend:\s+(\d+)\s+Off:\s+(\d+)", text)
    level = re.search(r"Monitor is (\w+( \w+)?)", text)
    return {"enabled": "DPMS is Enabled" in text,
            "times": tuple(int(t) for t in times.groups()) if times else None,
            "monitor": level.group(1) if level else None}


def leave_by_staff(test):
    """Holds Ctrl+Alt+Shift+Q and answers "Yopish"."""
    focus(hold_chord(test, test.window))
    # "Bekor qilish" has the focus; "Yopish" is the next button.
    xdotool("key", "Tab", "space")


def leave_by_sigterm(test):
    test.app.signal(signal.SIGTERM)


class KioskScreen(UnderAWindowManager, unittest.TestCase):
    def setUp(self):
        self.x = XConnection()
        self.addCleanup(self.x.close)
        before = saver_settings()
        self.addCleanup(xset, "s", *map(str, before))

    def run_case(self, case, *args):
        """Runs one case, then ends what it started, so that the next one
        can start again (on the same loopback port) whatever became of it."""
        try:
            case(*args)
        finally:
            for started in (getattr(self, "app", None), getattr(self, "server", None)):
                if started:
                    started.stop()

    def test_the_screen_saver_stays_away_while_it_runs_and_returns_after(self):
        # Without a session bus, and with a bus that has no screen-saver
        # service: the D-Bus inhibit reaches nobody either way.
        for leave, env in [(leave_by_sigterm, NO_SESSION_BUS), (leave_by_staff, None)]:
            with self.subTest(exit=leave.__name__):
                self.run_case(self.screen_saver_case, leave, env)

    def screen_saver_case(self, leave, env):
        xset("s", str(SAVER_SECONDS), str(SAVER_SECONDS))
        # The server blanks by itself: the till's display is off when the
        # program starts, and comes on when it does.
        self.assertTrue(wait_for(lambda: self.x.saver()[0] == SAVER_ON, timeout=15),
                        self.x.saver())
        self.window, _, _ = start_kiosk(self, env=env)
        self.assertTrue(wait_for(lambda: self.x.saver()[0] == SAVER_OFF, timeout=15),
                        self.x.saver())
        # Watched until the server's own idle clock is well past the
        # time-out: it never came.
        self.assertEqual(saver_states_until_idle(self.x, SAVER_SECONDS + 2), {SAVER_OFF})
        self.assertEqual(saver_settings(), (SAVER_SECONDS, SAVER_SECONDS))
        leave(self)
        self.assertEqual(self.app.wait_exit(timeout=30), 0)
        # The settings are as they were, and the server blanks again.
        self.assertEqual(saver_settings(), (SAVER_SECONDS, SAVER_SECONDS))
        self.assertTrue(wait_for(lambda: self.x.saver()[0] == SAVER_ON, timeout=15),
                        self.x.saver())

    def test_a_powered_down_display_comes_on_and_dpms_stays_as_it_was(self):
        # DPMS's time-outs stop with the screen saver's suspension; its own
        # setting is never changed, so no crash can leave it off.
        before = dpms_settings()
        if before is None:
            self.skipTest("this X server has no DPMS extension (Xvfb has none)")
        self.addCleanup(restore_dpms, before)
        # [DPMS on before, the monitor powered down at the start]
        for enabled, powered_down in [(True, False), (True, True), (False, False)]:
            with self.subTest(enabled=enabled, powered_down=powered_down):
                self.run_case(self.dpms_case, enabled, powered_down)

    def dpms_case(self, enabled, powered_down):
        xset("dpms", "60", "60", "60")
        xset("+dpms" if enabled else "-dpms")
        if powered_down:
            xset("dpms", "force", "off")
        previous = dpms_settings()
        start_kiosk(self, env=NO_SESSION_BUS)
        # xset names the monitor's level only while DPMS is on.
        running = dict(previous, monitor="On") if enabled else previous
        self.assertTrue(wait_for(lambda: dpms_settings() == running), dpms_settings())
        leave_by_sigterm(self)
        self.assertEqual(self.app.wait_exit(timeout=30), 0)
        self.assertEqual(dpms_settings(), running)


def restore_dpms(settings):
    if settings["times"]:
        xset("dpms", *map(str, settings["times"]))
    xset("+dpms" if settings["enabled"] else "-dpms")


if __name__ == "__main__":
    unittest.main()
