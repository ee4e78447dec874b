"""A pinch neither zooms nor scales the page.

Xvfb has no touchpad and no touch screen, so the test build plays the events
into GDK's queue on a signal (gesture_probe.cpp); they then take the path of
real ones."""
import signal
import time
import unittest

from harness import wait_probe
from shell_support import page, start_for_test


def wait_for(read, predicate, timeout=10):
    deadline = time.time() + timeout
    value = read()
    while not predicate(value) and time.time() < deadline:
        time.sleep(0.1)
        value = read()
    return value

LISTEN = """window.touchLog = [];
for (const type of ["touchstart", "touchmove", "touchend", "touchcancel"])
  document.addEventListener(type, e => touchLog.push([type, e.touches.length]), {passive: true});
return 0"""

SIZE = "return [visualViewport.scale, innerWidth, devicePixelRatio]"


class PinchZoomTest(unittest.TestCase):
    def setUp(self):
        start_for_test(self)
        page(self.server, LISTEN)
        self.assertEqual(page(self.server, SIZE), [1, 1280, 1])

    def pinch(self, sig, event):
        self.app.signal(sig)
        return wait_probe(self.app, lambda l: l["event"] == event, what=event)

    def test_a_touchpad_pinch_never_reaches_the_view(self):
        report = self.pinch(signal.SIGRTMIN + 1, "touchpad-pinched")
        self.assertEqual(report["pinch_events_reaching_view"], 0)
        self.assertEqual(report["zoom_level"], 1)
        self.assertEqual(page(self.server, SIZE), [1, 1280, 1])

    def test_only_the_first_finger_reaches_the_page(self):
        self.pinch(signal.SIGRTMIN + 2, "touch-pinched")
        # The page hears of the touches after the probe line: wait for the end.
        log = wait_for(lambda: page(self.server, "return touchLog"),
                       predicate=lambda l: l and l[-1] == ["touchend", 0])
        self.assertEqual(log[0], ["touchstart", 1], "the first finger still touches the page")
        self.assertEqual(log[-1], ["touchend", 0])
        self.assertEqual(max(count for _, count in log), 1, "never two fingers at once")
        self.assertEqual(page(self.server, SIZE), [1, 1280, 1])


if __name__ == "__main__":
    unittest.main()
