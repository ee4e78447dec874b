"""The zoom keys, in a build variant that switches them on and grants the zoom
command (the shipped program has them off: see test_window)."""
import unittest

from harness import App, PosServer, program_path, xdotool
from ordering import page_marker
from shell_support import focus, page, wait_for


class ZoomKeys(unittest.TestCase):
    def setUp(self):
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)
        self.app = App(program=program_path("kavru-pos-e2e-zoom-print")).start()
        self.addCleanup(self.app.cleanup)
        self.server.wait_beacon("loaded")
        self.window = self.app.window_id()
        focus(self.window)

    def inner_width_becomes(self, width):
        """The page's width in CSS pixels is 1280 / zoom (rounded by the engine)."""
        near = lambda: abs(page(self.server, "return innerWidth") - width) <= 1
        self.assertTrue(wait_for(near, 10), "innerWidth stays %s, wanted about %s"
                        % (page(self.server, "return innerWidth"), width))

    def test_keys_step_reset_and_clamp_the_page_zoom(self):
        xdotool("key", "ctrl+equal")
        self.inner_width_becomes(round(1280 / 1.2))
        xdotool("key", "ctrl+plus")
        self.inner_width_becomes(round(1280 / 1.4))
        xdotool("key", "ctrl+0")
        self.inner_width_becomes(1280)
        xdotool("key", "ctrl+minus")
        self.inner_width_becomes(1600)
        for _ in range(6):  # 0.8 - 6 * 0.2 is below the 0.2 floor
            xdotool("key", "ctrl+minus")
        self.inner_width_becomes(1280 * 5)

    def test_control_wheel_zooms_and_plain_wheel_does_not(self):
        page(self.server, "window.wheels = []; addEventListener('wheel', "
                          "(e) => wheels.push(e.ctrlKey)); return 0")
        xdotool("mousemove", "--window", self.window, 640, 400)
        xdotool("keydown", "ctrl", "click", "4", "keyup", "ctrl")  # wheel up
        self.inner_width_becomes(round(1280 / 1.2))
        xdotool("click", "5")  # wheel down without Control
        # The page has the plain wheel, and the program has handled whatever
        # the page asked of it before the marker's dialog.
        self.assertTrue(wait_for(lambda: False in page(self.server, "return wheels")),
                        page(self.server, "return wheels"))
        page_marker(self.server)
        self.assertLessEqual(abs(page(self.server, "return innerWidth") - 1280 / 1.2), 1)


if __name__ == "__main__":
    unittest.main()
