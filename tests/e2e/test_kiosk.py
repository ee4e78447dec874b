"""The kiosk build: the window covers the screen from its first frame and
stays so whatever key or window manager action comes, the page keeps its
keys, staff leave by holding Ctrl+Alt+Shift+Q, and the display is kept awake
through the session's screensaver service."""
import json
import os
import re
import signal
import subprocess
import tempfile
import time
import unittest

from harness import (NO_SESSION_BUS, App, PosServer, SessionBus, program_path, screenshot,
                     xdotool)
from ordering import key_marker
from shell_support import focus, geometry, page, test_reports, wait_for
from window_manager import UnderAWindowManager, window_states

KIOSK = program_path("kavru-pos-e2e-kiosk")
KIOSK_PAGE = "/kiosk/index.html"
SCREEN = {"width": 1920, "height": 1080}
PAGE_COLOUR = (20, 160, 90)  # the kiosk page's background
QUESTION = "Kavru POS yopilsinmi?"
BARCODE = "4780000007919"
MODIFIERS = {"Control", "Alt", "Shift", "Meta"}
# The system's interpreter, which has the GI bindings the stand-in needs.
SYSTEM_PYTHON = "/usr/bin/python3"
STANDIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "standins",
                       "screen_saver_standin.py")


def kiosk_events(app):
    return [report["event"] for report in test_reports(app, "kiosk")]


def question_windows():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                          "^%s$" % re.escape(QUESTION)],
                         capture_output=True, text=True).stdout
    return out.split()


def hold_chord(test, window):
    """Holds Ctrl+Alt+Shift+Q in `window` until the question is on screen,
    and returns the question's window."""
    focus(window)
    xdotool("keydown", "ctrl+alt+shift+q")
    try:
        windows = wait_for(question_windows, timeout=15)
    finally:
        xdotool("keyup", "q", "shift", "alt", "ctrl")
    test.assertEqual(len(windows), 1, "the question is on screen")
    return windows[0]


def first_sight(app, timeout=30):
    """The window as soon as it is on screen, with its state and geometry
    read at once."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.proc.pid),
                              "--name", "^Kavru POS$"], capture_output=True, text=True).stdout
        if out.split():
            window = out.split()[0]
            return window, window_states(window), geometry(window)
        time.sleep(0.01)
    raise TimeoutError("no kiosk window")


def pixel(path, x, y):
    text = subprocess.run(["convert", path, "-format", "%%[fx:int(255*p{%d,%d}.r)],"
                           "%%[fx:int(255*p{%d,%d}.g)],%%[fx:int(255*p{%d,%d}.b)]"
                           % (x, y, x, y, x, y), "info:"],
                          capture_output=True, text=True, check=True).stdout
    return tuple(int(value) for value in text.split(","))


def start_kiosk(test, env=None):
    """Starts the kiosk program on the kiosk page (`test.server`, `test.app`)
    and returns the window with what it was at first sight."""
    test.server = PosServer().start()
    test.addCleanup(test.server.stop)
    test.server.route("/", '<!doctype html><script>location.replace("%s")</script>' % KIOSK_PAGE)
    test.app = App(program=KIOSK, env=env).start()
    test.addCleanup(test.app.cleanup)
    sight = first_sight(test.app)
    test.server.wait_beacon("loaded", timeout=30)
    return sight


class KioskWindow(UnderAWindowManager, unittest.TestCase):
    def setUp(self):
        # What the window manager does with the window before it first shows
        # it: the frame it makes is configured, then mapped.
        self.structure = tempfile.NamedTemporaryFile(prefix="kavru-xev-", suffix=".log")
        self.addCleanup(self.structure.close)
        xev = subprocess.Popen(["xev", "-root", "-event", "substructure"],
                               stdout=self.structure, stderr=subprocess.DEVNULL)
        self.addCleanup(xev.wait, timeout=10)
        self.addCleanup(xev.kill)
        self.window, self.first_states, self.first_geometry = start_kiosk(self)

    def frame_size_when_first_mapped(self):
        """The size the window manager gave the window's frame before it
        mapped it, from the root window's structure events."""
        out = subprocess.run(["xwininfo", "-id", self.window, "-children"], capture_output=True,
                             text=True, check=True).stdout
        frame = re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1)
        with open(self.structure.name) as f:
            events = f.read().split("\n\n")
        size = None
        for event in events:
            if "window %s," % frame not in event:
                continue
            if event.startswith("MapNotify"):
                return size
            found = re.search(r"width (\d+), height (\d+)", event)
            if event.startswith("ConfigureNotify") and found:
                size = {"width": int(found.group(1)), "height": int(found.group(2))}
        return size

    def assert_locked(self):
        """Still running, full screen over the whole screen, on screen."""
        self.assertIsNone(self.app.proc.poll(), self.app.stderr()[-2000:])
        self.assertTrue(wait_for(lambda: "FULLSCREEN" in window_states(self.window)),
                        window_states(self.window))
        self.assertNotIn("HIDDEN", window_states(self.window))
        self.assertTrue(wait_for(lambda: {k: geometry(self.window)[k] for k in SCREEN} == SCREEN),
                        geometry(self.window))

    def scan(self):
        """A barcode and Enter at a scanner's pace reach the page's field."""
        focus(self.window)
        page(self.server, "document.getElementById('scan').focus(); window.scanned = []; return 0")
        xdotool("key", "--delay", "2", *list(BARCODE), "Return")
        self.assertTrue(wait_for(lambda: page(self.server, "return window.scanned") == [BARCODE]),
                        page(self.server, "return window.scanned"))

    def hold_chord(self):
        return hold_chord(self, self.window)

    def test_full_screen_from_the_first_frame_without_a_menu_bar(self):
        self.assertEqual(self.frame_size_when_first_mapped(), SCREEN)
        self.assertIn("FULLSCREEN", self.first_states)
        self.assertEqual({k: self.first_geometry[k] for k in SCREEN}, SCREEN)
        self.assertEqual(page(self.server, "return [innerWidth, innerHeight]"),
                         [SCREEN["width"], SCREEN["height"]])
        # The page's own colour from the very top: no menu bar above it. The
        # page may not have painted yet when its script answers; a menu bar
        # would never turn the page's colour.
        points = [(5, 3), (400, 12), (1900, 20)]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "kiosk.png")
            shown = lambda: [pixel(screenshot(self.window, path), x, y) for x, y in points]
            wait_for(lambda: shown() == [PAGE_COLOUR] * len(points))
            self.assertEqual(shown(), [PAGE_COLOUR] * len(points), points)
        self.assertEqual(test_reports(self.app, "menu-bar"), [])

    def keys_seen(self):
        return page(self.server, "return window.seen.map(e => e.key)")

    def test_keys_that_would_leave_do_nothing_and_the_page_keeps_scanning(self):
        # Escape is the page's; the others never reach it.
        for key, reaches_page in [("alt+F4", False), ("ctrl+w", False), ("ctrl+q", False),
                                  ("F11", False), ("Escape", True), ("ctrl+h", False),
                                  ("ctrl+m", False)]:
            with self.subTest(key=key):
                focus(self.window)
                before = len(self.keys_seen())
                xdotool("key", key)
                key_marker(self.server)
                self.assert_locked()
                seen = [k for k in self.keys_seen()[before:] if k not in MODIFIERS]
                self.assertEqual(seen, (["Escape"] if reaches_page else []) + ["Pause"])
                self.scan()
        # Alt+F4 is the window manager's: it asked the window to close.
        self.assertIn("close-refused", kiosk_events(self.app))

    def test_leaving_full_screen_or_minimised_it_is_put_back(self):
        # The page's element full screen ends with Escape, and the window
        # stays full screen after it.
        focus(self.window)
        xdotool("key", "F2")
        self.assertTrue(wait_for(lambda: page(self.server,
                                              "return document.fullscreenElement !== null")))
        xdotool("key", "Escape")
        self.assertTrue(wait_for(lambda: page(self.server,
                                              "return document.fullscreenElement === null")))
        key_marker(self.server)
        self.assert_locked()
        xdotool("windowminimize", self.window)
        self.assertTrue(wait_for(lambda: "window-restored" in kiosk_events(self.app)),
                        kiosk_events(self.app))
        self.assert_locked()
        self.scan()

    def test_the_chord_asks_and_only_yopish_ends_it_with_0(self):
        # Escape, Enter on the default "Bekor qilish", and the window
        # manager's close of the question all keep the till.
        for keys in [["Escape"], ["Return"], ["alt+F4"]]:
            with self.subTest(keys=keys):
                question = self.hold_chord()
                focus(question)
                xdotool("key", *keys)
                self.assertTrue(wait_for(lambda: question_windows() == []))
                self.assertTrue(wait_for(lambda: kiosk_events(self.app)[-1] == "question-closed"),
                                kiosk_events(self.app))
                self.assert_locked()
                self.scan()
        question = self.hold_chord()
        focus(question)
        # "Bekor qilish" has the focus; "Yopish" is the next button.
        xdotool("key", "Tab", "space")
        self.assertEqual(self.app.wait_exit(timeout=30), 0)

    def test_sigterm_ends_it_with_0(self):
        self.app.signal(signal.SIGTERM)
        self.assertEqual(self.app.wait_exit(timeout=30), 0)


class StandInScreenSaver:
    """The stand-in service on `bus`; `calls()` are what it was asked."""

    def __init__(self, bus):
        self.output = tempfile.NamedTemporaryFile(prefix="kavru-screensaver-", suffix=".log")
        self.proc = subprocess.Popen([SYSTEM_PYTHON, STANDIN], env=dict(os.environ, **bus.env()),
                                     stdout=self.output, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        if not wait_for(lambda: self.records(), timeout=20) or "owned" not in self.records()[0]:
            raise RuntimeError("the stand-in screensaver did not start: %r" % self.text())

    def text(self):
        with open(self.output.name) as f:
            return f.read()

    def records(self):
        return [json.loads(line) for line in self.text().splitlines() if line.startswith("{")]

    def calls(self):
        return [record for record in self.records() if "call" in record]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(timeout=10)
        self.output.close()


def unexpected_stderr(app):
    """What the program wrote on stderr besides the test program's reports
    and the kiosk journal's routine entries (its start)."""
    def report(line):
        if line.startswith("kavru-pos-Message: "):
            return True
        try:
            parsed = json.loads(line)
        except ValueError:
            return False
        return isinstance(parsed, dict) and "kavru-test" in parsed
    return [line for line in app.stderr().splitlines() if line.strip() and not report(line)]


class KioskKeepsTheDisplayAwake(unittest.TestCase):
    def test_one_inhibit_at_start_and_its_release_at_exit(self):
        bus = SessionBus().__enter__()
        self.addCleanup(bus.__exit__)
        service = StandInScreenSaver(bus)
        self.addCleanup(service.stop)
        start_kiosk(self, env=bus.env())
        self.assertTrue(wait_for(service.calls, timeout=20), service.text())
        self.app.signal(signal.SIGTERM)
        self.assertEqual(self.app.wait_exit(timeout=30), 0)
        self.assertTrue(wait_for(lambda: len(service.calls()) == 2), service.text())
        inhibit, release = service.calls()
        self.assertEqual(inhibit["call"], "Inhibit")
        self.assertEqual(inhibit["arguments"][0], "Kavru POS")
        self.assertTrue(inhibit["arguments"][1])
        self.assertEqual(release, {"call": "UnInhibit", "cookie": inhibit["cookie"]})
        self.assertEqual(unexpected_stderr(self.app), [])

    def test_without_the_service_or_a_bus_it_runs_on_silently(self):
        for env in [None, NO_SESSION_BUS]:
            with self.subTest(bus="private, no service" if env is None else "none"):
                window, states, _ = start_kiosk(self, env=env)
                self.assertIn("FULLSCREEN", states)
                page(self.server, "return 0")
                self.app.signal(signal.SIGTERM)
                self.assertEqual(self.app.wait_exit(timeout=30), 0)
                self.assertEqual(unexpected_stderr(self.app), [])
                self.app.cleanup()
                self.server.stop()


if __name__ == "__main__":
    unittest.main()
