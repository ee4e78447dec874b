"""A keyboard-wedge barcode scanner at its own pace (13 digits and Enter, 2 ms
apart) into a focused field whose page takes the keys itself."""
import unittest

from harness import PosServer, xdotool
from shell_support import click_element, page, start_on, wait_for

SCANS = 50


def codes():
    return ["%013d" % (4780000000000 + index * 7919) for index in range(SCANS)]


class ScannerTest(unittest.TestCase):
    def test_every_scan_arrives_exact_and_in_order(self):
        with PosServer() as server:
            app = start_on(server, "/scanner/index.html")
            self.addCleanup(app.cleanup)
            window = app.window_id()
            xdotool("windowfocus", "--sync", window)
            click_element(server, window, "scan")
            self.assertTrue(wait_for(
                lambda: page(server, "return document.activeElement.id") == "scan"))

            keys = []
            for code in codes():
                keys += list(code) + ["Return"]
            xdotool("key", "--delay", "2", *keys)

            # However long the page takes, it ends with every scan; a lost or
            # doubled Enter shows as a different count, a lost key as a value.
            scanned = wait_for(
                lambda: page(server, "return window.scanned.length >= %d && window.scanned"
                             % SCANS), timeout=300, interval=1)
            self.assertEqual(scanned, codes())
            self.assertEqual(page(server, "return document.getElementById('scan').value"), "")


if __name__ == "__main__":
    unittest.main()
