"""The click that brings the window to the front only activates it: on a
till, the tap that raises the window must not also press the button under
the finger."""
import os
import signal
import subprocess
import unittest

from harness import BUILD_DIR, wait_probe, xdotool
from shell_support import geometry, page, start_for_test, wait_for
from window_manager import UnderAWindowManager

BUTTON_PAGE = "/activation/page.html"
PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Sale</title>
<style>body { margin: 0; }
  #pay { position: absolute; left: 100px; top: 100px; width: 300px; height: 150px; }</style>
</head><body><button id="pay">Pay</button>
<script src="/harness/remote.js"></script>
<script>
  window.seen = [];
  for (const type of ["mousedown", "mouseup", "click", "touchstart", "touchend"]) {
    document.addEventListener(type, (e) => {
      const point = e.changedTouches ? e.changedTouches[0] : e;
      window.seen.push([type, Math.round(point.clientX)]);
    }, true);
  }
  fetch("/beacon/loaded", { method: "POST", body: JSON.stringify({ href: location.href }) });
</script></body></html>"""

# Where the clicks land in the page, both on the button.
FIRST_X, SECOND_X, CLICK_Y = 150, 250, 175


def serve_page(server):
    server.route(BUTTON_PAGE, PAGE)


def active_window():
    return subprocess.run(["xdotool", "getactivewindow"], capture_output=True,
                          text=True).stdout.strip()


def focused_window():
    return subprocess.run(["xdotool", "getwindowfocus"], capture_output=True,
                          text=True).stdout.strip()


class FirstClickTest(unittest.TestCase):
    def setUp(self):
        self.window = start_for_test(self, BUTTON_PAGE, prepare=serve_page)
        self.menu_bar = geometry(self.window)["height"] - page(self.server, "return innerHeight")

    def start_other_window(self):
        """Another program's window, beside ours (not over the button);
        returns its id."""
        other = subprocess.Popen(
            [os.path.join(BUILD_DIR, "tests", "e2e", "drag_source"), "1650", "40",
             os.path.join(BUILD_DIR, "CMakeCache.txt")], stdout=subprocess.PIPE, text=True)
        self.addCleanup(other.stdout.close)
        self.addCleanup(other.wait)
        self.addCleanup(other.kill)
        self.assertEqual(other.stdout.readline().strip(), "ready")
        found = wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(other.pid)],
            capture_output=True, text=True).stdout.split())
        self.assertTrue(found, "the other window is shown")
        return found[0]

    def click_at(self, x):
        xdotool("mousemove", "--window", self.window, x, CLICK_Y + self.menu_bar)
        xdotool("click", 1)

    def seen_at(self, x):
        return [type for type, at in page(self.server, "return window.seen") if at == x]


class FirstClickUnderAWindowManager(UnderAWindowManager, FirstClickTest):
    def test_the_click_that_activates_the_window_does_not_reach_the_page(self):
        other = self.start_other_window()
        self.assertTrue(wait_for(lambda: active_window() == other), "the other window is active")
        self.click_at(FIRST_X)
        self.assertTrue(wait_for(lambda: active_window() == self.window),
                        "the click activated the window")
        # The next click is the cashier's: once the page has it, the first
        # click's events would have come before it.
        self.click_at(SECOND_X)
        self.assertTrue(wait_for(lambda: "click" in self.seen_at(SECOND_X)))
        self.assertEqual(self.seen_at(SECOND_X), ["mousedown", "mouseup", "click"])
        self.assertEqual(self.seen_at(FIRST_X), [])

    def test_a_tap_that_went_down_before_the_window_became_active_does_not_reach_the_page(self):
        # Xvfb has no touch screen: the test program plays the taps (see
        # gesture_probe.cpp), the first stamped before any activation, 100 px
        # left of the middle of the view, the next stamped now, right of it.
        self.assertTrue(wait_for(lambda: active_window() == self.window))
        middle = page(self.server, "return innerWidth / 2")
        early, now = round(middle - 100), round(middle + 100)
        self.app.signal(signal.SIGRTMIN + 3)
        wait_probe(self.app, lambda line: line["event"] == "tapped-before-activation")
        self.app.signal(signal.SIGRTMIN + 4)
        self.assertTrue(wait_for(lambda: "click" in self.seen_at(now)))
        self.assertEqual(self.seen_at(now),
                         ["touchstart", "touchend", "mousedown", "mouseup", "click"])
        self.assertEqual(self.seen_at(early), [])


class FirstClickWithoutAWindowManager(FirstClickTest):
    def test_a_click_that_activates_nothing_reaches_the_page(self):
        # Nothing gives the window focus on a click here: a click held back
        # until the window is active would never reach the page.
        other = self.start_other_window()
        xdotool("windowfocus", "--sync", other)
        self.assertTrue(wait_for(lambda: focused_window() == other))
        self.click_at(FIRST_X)
        self.assertTrue(wait_for(lambda: "click" in self.seen_at(FIRST_X)))
        self.assertEqual(self.seen_at(FIRST_X), ["mousedown", "mouseup", "click"])
        self.assertEqual(focused_window(), other)


if __name__ == "__main__":
    unittest.main()
