"""The icons the main window offers to docks and task switchers."""
import subprocess
import unittest

from harness import PosServer
from shell_support import SHELL_PAGE, start_on


def net_wm_icons(window):
    """(width, height, pixels) of every image in the window's _NET_WM_ICON."""
    out = subprocess.run(["xprop", "-len", "2000000", "-id", window, "-notype", "32c",
                          "_NET_WM_ICON"],
                         capture_output=True, text=True, check=True).stdout
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    images = []
    while values:
        width, height = values[0], values[1]
        images.append((width, height, values[2:2 + width * height]))
        values = values[2 + width * height:]
    return images


class WindowIconsTest(unittest.TestCase):
    def test_the_window_offers_32_128_and_256_pixel_icons(self):
        with PosServer() as server:
            app = start_on(server, SHELL_PAGE)
            self.addCleanup(app.cleanup)
            images = net_wm_icons(app.window_id())
        self.assertEqual(sorted((w, h) for w, h, _ in images), [(32, 32), (128, 128), (256, 256)])
        for width, height, pixels in images:
            self.assertEqual(len(pixels), width * height)
            self.assertTrue(all(p >> 24 == 0xFF for p in pixels), "%d px is opaque" % width)
            # The mark on white: a corner is white, the middle row holds the
            # mark's blue.
            self.assertEqual(pixels[0] & 0xFFFFFF, 0xFFFFFF)
            middle = pixels[(height // 2) * width:(height // 2 + 1) * width]
            self.assertTrue(any((p & 0xFF) > 200 and (p >> 16 & 0xFF) < 60 for p in middle),
                            "%d px shows the mark" % width)


if __name__ == "__main__":
    unittest.main()
