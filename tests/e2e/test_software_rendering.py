"""Without a GPU the program's own process loads no GL driver: the web view
paints without compositing, and the driver (with its compiler, megabytes of
every till's memory and a core's time at start) would serve only WebKit's
question whether the web process may share GPU buffers. The web process
still draws the page. A value the user set for WebKit's buffer sharing is
kept, and then the driver is loaded as before."""
import os
import tempfile
import unittest

from harness import App, PosServer, screenshot, wait_for
from test_kiosk import pixel

PAGE_COLOUR = (20, 140, 70)
PAGE = ('<!doctype html><html><body style="margin:0;background:rgb(%d,%d,%d)">'
        '<script>fetch("/beacon/loaded", {method: "POST", body: "{}"});</script>'
        '</body></html>' % PAGE_COLOUR)
# What a GL driver maps, whichever Mesa version: the DRI or Gallium driver
# and the LLVM it compiles shaders with.
DRIVER_FILES = ("_dri.so", "libgallium", "libLLVM")


def mapped_driver_files(pid):
    with open("/proc/%d/maps" % pid) as f:
        names = {os.path.basename(line.split()[5]) for line in f if len(line.split()) > 5}
    return sorted(name for name in names if any(part in name for part in DRIVER_FILES))


class SoftwareRenderingTest(unittest.TestCase):
    def test_the_program_loads_no_gl_driver_and_the_page_is_drawn(self):
        # LIBGL_ALWAYS_SOFTWARE: the program takes the machine for one
        # without a GPU, whatever the test machine has.
        cases = [
            ({}, False),
            ({"WEBKIT_DISABLE_DMABUF_RENDERER": "0"}, True),
        ]
        for extra, driver_expected in cases:
            with self.subTest(env=extra):
                env = {"LIBGL_ALWAYS_SOFTWARE": "1", **extra}
                with PosServer() as server, App(env=env) as app:
                    server.route("/", PAGE)
                    server.wait_beacon("loaded", timeout=30)
                    window = app.window_id()
                    with tempfile.TemporaryDirectory() as folder:
                        path = os.path.join(folder, "window.png")
                        shown = lambda: pixel(screenshot(window, path), 200, 200)
                        wait_for(lambda: shown() == PAGE_COLOUR, timeout=15)
                        self.assertEqual(shown(), PAGE_COLOUR, "the page is drawn")
                    driver = mapped_driver_files(app.proc.pid)
                    if driver_expected:
                        self.assertTrue(driver, "the user's setting is kept")
                    else:
                        self.assertEqual(driver, [])


if __name__ == "__main__":
    unittest.main()
