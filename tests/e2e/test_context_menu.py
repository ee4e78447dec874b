"""The context menu offers only what the window lets the page do."""
import struct
import unittest
import zlib

from harness import xdotool
from shell_support import (click_element, focus, start_for_test, test_reports, visible_windows,
                           wait_for)

FORBIDDEN = {"open-link-in-new-window", "download-link-to-disk", "open-image-in-new-window",
             "download-image-to-disk", "open-frame-in-new-window", "open-video-in-new-window",
             "open-audio-in-new-window", "download-video-to-disk", "download-audio-to-disk",
             "inspect-element", "custom", "unknown"}


def png(width, height, rgb):
    """A plain opaque PNG of one colour."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PAGE = """<!doctype html><title>Menu page</title>
<style>body { margin: 0 } a, img, p { display: block; margin: 20px } img { width: 120px; height: 120px }</style>
<a id="link" href="/menu/other.html">a link to another page</a>
<img id="image" src="/menu/mark.png" alt="mark">
<p id="text">plain text</p>
<script src="/harness/remote.js"></script>
<script>
  fetch("/beacon/loaded", {method: "POST", body: JSON.stringify({href: location.href})});
</script>"""


def serve_menu_page(server):
    server.route("/menu/page.html", PAGE)
    server.route("/menu/mark.png", png(40, 40, (4, 97, 251)), "image/png")


class ContextMenuTest(unittest.TestCase):
    def setUp(self):
        self.window = start_for_test(self, "/menu/page.html", prepare=serve_menu_page)
        focus(self.window)

    def menu_on(self, element_id):
        """Right-clicks the element; returns the report of the menu that opened:
        what the stock menu offered, and what the menu itself holds once
        filtered (read back from it, not from the filter's decision)."""
        before = len(test_reports(self.app, "context-menu"))
        click_element(self.server, self.window, element_id, button=3)
        reports = wait_for(lambda: test_reports(self.app, "context-menu")[before:])
        self.assertEqual(len(reports), 1, "one menu for one click")
        popups = wait_for(lambda: [w for w in visible_windows(self.app) if w != self.window])
        self.assertTrue(popups, "the menu is on screen")
        xdotool("key", "Escape")
        wait_for(lambda: [w for w in visible_windows(self.app) if w != self.window] == [])
        return reports[0]

    def test_menus_keep_what_the_window_allows_and_drop_the_rest(self):
        cases = [
            ("link", {"open-link-in-new-window", "download-link-to-disk"},
             {"open-link", "copy-link-to-clipboard"}),
            ("image", {"open-image-in-new-window", "download-image-to-disk"},
             {"copy-image-to-clipboard", "copy-image-url-to-clipboard"}),
            ("text", set(), {"go-back", "reload"}),
        ]
        for element_id, offered_forbidden, kept in cases:
            with self.subTest(element=element_id):
                report = self.menu_on(element_id)
                self.assertLessEqual(offered_forbidden, set(report["offered"]),
                                     "the stock menu offers them")
                self.assertEqual(set(report["kept"]) & FORBIDDEN, set())
                self.assertLessEqual(kept, set(report["kept"]))


if __name__ == "__main__":
    unittest.main()
