"""The window's light or dark appearance: it follows the desktop's colour
scheme (a stand-in settings portal on the program's private session bus, or
the desktop setting without one) unless the window's `theme` option forces
one, at start and while running."""
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import unittest

from harness import (App, BUILD_DIR, PAGES, PosServer, SessionBus, program_path, screenshot,
                     test_reports, wait_for)
from shell_support import geometry, page, window_events

NO_PREFERENCE, DARK, LIGHT = 0, 1, 2
SYSTEM_SCHEMAS = "/usr/share/glib-2.0/schemas"


class SettingsPortal:
    """tests/e2e/programs/settings_portal.c on `bus`, answering `color_scheme`."""

    def __init__(self, bus, color_scheme):
        env = dict(os.environ, **bus.env())
        self.proc = subprocess.Popen(
            [os.path.join(BUILD_DIR, "tests", "e2e", "settings_portal"), str(color_scheme)],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()
        self._expect("ready")

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())
        self.lines.put(None)

    def _expect(self, wanted, timeout=15):
        while True:
            line = self.lines.get(timeout=timeout)
            if line is None:
                raise RuntimeError("the stand-in portal ended (status %s)" % self.proc.wait())
            self.seen.append(line)
            if line == wanted:
                return

    def set(self, color_scheme):
        """Changes the colour scheme and emits SettingChanged."""
        self.proc.stdin.write("%d\n" % color_scheme)
        self.proc.stdin.flush()
        self._expect("changed %d" % color_scheme)

    def reads(self):
        while not self.lines.empty():
            line = self.lines.get()
            if line is not None:
                self.seen.append(line)
        return [line for line in self.seen if line.startswith("Read")]

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)
        self.proc.stdout.close()


def program_lines(app):
    """stderr without the lines only the test build writes (its load probe
    and its reports)."""
    reported = {line for line in app.stderr().splitlines() if line.startswith("{")
                and "kavru-test" in line}
    return [line for line in app.stderr().splitlines()
            if line.strip() and line not in reported and not line.startswith("KAVRU-PROBE ")]


def menu_bar_brightness(app, server):
    """The mean brightness (0 black, 1 white) of the empty right half of the
    menu bar, from a screenshot of the window."""
    window = app.window_id()
    menu_bar = geometry(window)["height"] - page(server, "return innerHeight")
    path = screenshot(window, os.path.join(app.home, "window.png"))
    out = subprocess.run(["convert", path, "-crop", "600x%d+640+0" % menu_bar, "+repage",
                          "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return float(out)


def theme_changes(app):
    return [event["payload"] for event in window_events(app, "theme-changed")]


class ThemeTest(unittest.TestCase):
    def setUp(self):
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)
        with open(os.path.join(PAGES, "theme", "page.html")) as f:
            # Served as the start address itself, so that its first script is
            # the first script of the program's first page.
            self.server.route("/", f.read())

    def start(self, color_scheme=None, program=None, env=None, prepare_home=None):
        """The program on a bus of its own, with the stand-in portal on it
        when `color_scheme` is given; returns (app, portal)."""
        bus = SessionBus().__enter__()
        self.addCleanup(bus.__exit__)
        portal = None
        if color_scheme is not None:
            portal = SettingsPortal(bus, color_scheme)
            self.addCleanup(portal.stop)
        app = App(program=program, env=dict(bus.env(), **(env or {})))
        if prepare_home:
            prepare_home(app.home)
        app.start()
        self.addCleanup(app.cleanup)
        try:
            self.server.wait_beacon("loaded", timeout=30)
        except TimeoutError:
            raise TimeoutError("no page; stderr: %s" % app.stderr()[-3000:])
        return app, portal

    def dark_at_first_script(self):
        return page(self.server, "return window.darkAtFirstScript")

    def test_starts_in_the_portal_appearance(self):
        for color_scheme, dark in [(DARK, True), (LIGHT, False)]:
            with self.subTest(color_scheme=color_scheme):
                app, portal = self.start(color_scheme)
                try:
                    self.assertEqual(self.dark_at_first_script(), dark)
                    brightness = menu_bar_brightness(app, self.server)
                    if dark:
                        self.assertLess(brightness, 0.4, "the menu bar is drawn dark")
                    else:
                        self.assertGreater(brightness, 0.8, "the menu bar is drawn light")
                    self.assertEqual(portal.reads(), ["ReadOne"])
                    self.assertEqual(theme_changes(app), [], "starting is no change")
                finally:
                    app.cleanup()  # the next start's window takes its place

    def test_follows_a_change_and_raises_theme_changed_once_per_change(self):
        app, portal = self.start(DARK)
        self.assertTrue(self.dark_at_first_script())
        portal.set(LIGHT)
        self.assertTrue(wait_for(lambda: page(self.server, "return window.schemeChanges")
                                 == [False]), page(self.server, "return window.schemeChanges"))
        self.assertFalse(page(self.server, "return window.darkQuery.matches"))
        self.assertGreater(menu_bar_brightness(app, self.server), 0.8)
        # The same scheme again, and no preference over the light toolkit
        # theme, change nothing; the change back to dark comes after them.
        portal.set(LIGHT)
        portal.set(NO_PREFERENCE)
        portal.set(DARK)
        self.assertTrue(wait_for(lambda: theme_changes(app) == ["light", "dark"]),
                        theme_changes(app))
        self.assertTrue(wait_for(lambda: page(self.server, "return window.schemeChanges")
                                 == [False, True]), page(self.server, "return window.schemeChanges"))
        self.assertLess(menu_bar_brightness(app, self.server), 0.4)

    def test_a_forced_theme_ignores_the_portal(self):
        for forced, color_scheme, dark in [("light", DARK, False), ("dark", LIGHT, True)]:
            with self.subTest(forced=forced):
                app, portal = self.start(color_scheme, program=program_path("kavru-pos-e2e-theme"),
                                         env={"KAVRU_E2E_THEME": forced})
                try:
                    self.assertEqual(self.dark_at_first_script(), dark)
                    brightness = menu_bar_brightness(app, self.server)
                    self.assertTrue(brightness < 0.4 if dark else brightness > 0.8, brightness)
                    self.assertEqual(portal.reads(), [], "the portal is never asked")
                finally:
                    app.cleanup()

    def test_without_a_portal_the_desktop_setting_decides(self):
        def prefer_dark(home):
            folder = os.path.join(home, "config", "glib-2.0", "settings")
            os.makedirs(folder)
            with open(os.path.join(folder, "keyfile"), "w") as f:
                f.write("[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n")

        app, _ = self.start(env={"GSETTINGS_BACKEND": "keyfile"}, prepare_home=prefer_dark)
        self.assertTrue(self.dark_at_first_script())
        self.assertLess(menu_bar_brightness(app, self.server), 0.4)

    def test_without_a_portal_or_the_setting_light_and_quiet(self):
        app, _ = self.start(env={"XDG_DATA_DIRS": self.schemas_without_the_desktop_setting()})
        self.assertFalse(self.dark_at_first_script())
        self.assertGreater(menu_bar_brightness(app, self.server), 0.8)
        self.assertEqual(program_lines(app), [])

    def schemas_without_the_desktop_setting(self):
        """A data folder with the system's settings schemas but the one that
        holds the desktop's colour scheme (WebKit's network process needs
        the others)."""
        data = tempfile.mkdtemp(prefix="kavru-e2e-data-")
        self.addCleanup(shutil.rmtree, data, ignore_errors=True)
        folder = os.path.join(data, "glib-2.0", "schemas")
        os.makedirs(folder)
        for name in os.listdir(SYSTEM_SCHEMAS):
            if name.endswith(".xml") and name != "org.gnome.desktop.interface.gschema.xml":
                shutil.copy(os.path.join(SYSTEM_SCHEMAS, name), folder)
        subprocess.run(["glib-compile-schemas", folder], check=True, capture_output=True)
        return data

if __name__ == "__main__":
    unittest.main()
