"""Window options the platform applies, set away from their defaults in the
window-options test program: not maximisable, not minimisable, centred
although a position is given, transparent, with a background colour."""
import os
import subprocess
import tempfile
import unittest

from harness import PosServer, program_path, screenshot
from shell_support import SHELL_PAGE, geometry, start_on, wait_for
import test_menu
from window_manager import MAXIMISED, UnderAWindowManager, window_states

SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080
MAGENTA = (255, 0, 255)


def start(test):
    test.server = PosServer().start()
    test.addCleanup(test.server.stop)
    test.app = start_on(test.server, SHELL_PAGE,
                        program=program_path("kavru-pos-e2e-window-options"))
    test.addCleanup(test.app.cleanup)
    return test.app.window_id()


def pixel(window_id, x, y):
    """The colour at (x, y) of the window's content, as (red, green, blue)."""
    with tempfile.TemporaryDirectory() as folder:
        path = screenshot(window_id, os.path.join(folder, "window.png"))
        raw = subprocess.run(["convert", path, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8",
                              "rgb:-"], capture_output=True, check=True).stdout
    return tuple(raw[:3])


# The functions field of _MOTIF_WM_HINTS: which the window manager may offer.
FUNCTIONS_FLAG, FUNCTION_ALL = 0x1, 0x1
FUNCTION_MOVE, FUNCTION_MINIMIZE, FUNCTION_MAXIMIZE, FUNCTION_CLOSE = 0x4, 0x8, 0x10, 0x20


def window_functions(window_id):
    """The functions the window allows its window manager, or None when it
    leaves them all."""
    out = subprocess.run(["xprop", "-id", str(window_id), "_MOTIF_WM_HINTS"],
                         capture_output=True, text=True, check=True).stdout
    if "=" not in out:
        return None
    flags, functions = [int(v, 16) for v in out.split("=", 1)[1].split(",")[:2]]
    return functions if flags & FUNCTIONS_FLAG else None


class WindowOptionsTest(unittest.TestCase):
    def setUp(self):
        self.window = start(self)

    def test_centre_wins_over_the_position(self):
        frame = geometry(self.window)
        self.assertEqual(frame["x"], (SCREEN_WIDTH - frame["width"]) // 2)
        self.assertEqual(frame["y"], (SCREEN_HEIGHT - frame["height"]) // 2)

    def test_a_transparent_window_has_an_alpha_channel(self):
        out = subprocess.run(["xwininfo", "-id", str(self.window)], capture_output=True,
                             text=True, check=True).stdout
        self.assertIn("Depth: 32", out)

    def test_the_background_colour_shows_where_the_page_paints_nothing(self):
        # The test page gives its body no background; its bottom right corner
        # holds nothing.
        menu_bar = geometry(self.window)["height"] - 800
        self.assertTrue(wait_for(lambda: pixel(self.window, 1200, menu_bar + 760) == MAGENTA),
                        pixel(self.window, 1200, menu_bar + 760))


    def test_the_window_manager_may_neither_maximise_nor_minimise_it(self):
        # Openbox, the window manager of these tests, leaves its maximise and
        # minimise actions on whatever the window asks; most others (the
        # GNOME, KDE and Xfce ones) take them away.
        functions = wait_for(lambda: window_functions(self.window))
        self.assertIsNotNone(functions)
        self.assertFalse(functions & FUNCTION_ALL, "the functions are listed, not excepted")
        self.assertTrue(functions & FUNCTION_MOVE and functions & FUNCTION_CLOSE, hex(functions))
        self.assertFalse(functions & (FUNCTION_MAXIMIZE | FUNCTION_MINIMIZE), hex(functions))


class WindowOptionsUnderAWindowManager(UnderAWindowManager, unittest.TestCase):
    setUp = WindowOptionsTest.setUp
    choose = test_menu.MenuTest.choose

    def test_zoom_does_not_maximise_a_window_that_is_not_maximizable(self):
        self.choose("Window", "Zoom")
        # Full screen on and off again, asked for after the zoom: once the
        # window is back, a maximise asked for before would show.
        for full_screen in (True, False):
            self.choose("View", "Toggle Full Screen")
            self.assertTrue(wait_for(lambda: ("FULLSCREEN" in window_states(self.window))
                                     == full_screen))
        self.assertFalse(window_states(self.window) & MAXIMISED, window_states(self.window))

if __name__ == "__main__":
    unittest.main()
