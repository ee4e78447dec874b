"""Drags into the main window: from another program they belong to the
window's drop handler; inside the page they stay the page's own."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import BUILD_DIR, xdotool
from shell_support import (SHELL_PAGE, geometry, page, start_for_test, wait_for,
                           window_events)

SOURCE_X, SOURCE_Y = 40, 40  # left of the centred main window


def drag(from_xy, to_xy, steps=12):
    xdotool("mousemove", *from_xy)
    time.sleep(0.2)
    xdotool("mousedown", 1)
    fx, fy = from_xy
    tx, ty = to_xy
    for i in range(1, steps + 1):
        xdotool("mousemove", fx + (tx - fx) * i // steps, fy + (ty - fy) * i // steps)
        time.sleep(0.08)
    for _ in range(3):  # a few moves inside, so the target sees motion there
        xdotool("mousemove_relative", "--", 2, 1)
        time.sleep(0.08)
    xdotool("mouseup", 1)


class DragTest(unittest.TestCase):
    def setUp(self):
        self.window = start_for_test(self)
        frame = geometry(self.window)
        self.view_x = frame["x"]
        self.view_y = frame["y"] + frame["height"] - page(self.server, "return innerHeight")
        page(self.server, "window.seen = []; return 0")

    def start_drag_source(self, files):
        source = subprocess.Popen(
            [os.path.join(BUILD_DIR, "tests", "e2e", "drag_source"), str(SOURCE_X),
             str(SOURCE_Y), *files], stdout=subprocess.PIPE, text=True)
        self.addCleanup(source.stdout.close)
        self.addCleanup(source.wait)
        self.addCleanup(source.kill)
        self.assertEqual(source.stdout.readline().strip(), "ready")
        time.sleep(0.3)
        return source

    def test_files_dragged_from_another_program_reach_the_drop_handler_only(self):
        folder = tempfile.mkdtemp(prefix="kavru-drag-")
        self.addCleanup(shutil.rmtree, folder, True)
        files = [os.path.join(folder, "receipt.txt"), os.path.join(folder, "drop me.txt")]
        for path in files:
            with open(path, "w") as f:
                f.write("dropped text\n")
        self.start_drag_source(files)

        drag((SOURCE_X + 100, SOURCE_Y + 100), (self.view_x + 700, self.view_y + 400))
        drops = wait_for(lambda: window_events(self.app, "drag-drop"))

        self.assertEqual(len(drops), 1)
        self.assertEqual(drops[0]["payload"]["paths"], files)
        position = drops[0]["payload"]["position"]
        self.assertAlmostEqual(position["x"], 706, delta=3)
        self.assertAlmostEqual(position["y"], 403, delta=3)
        enters = window_events(self.app, "drag-enter")
        self.assertEqual(len(enters), 1)
        self.assertEqual(enters[0]["payload"]["paths"], files)
        self.assertTrue(window_events(self.app, "drag-over"))
        self.assertEqual(window_events(self.app, "drag-leave"), [])

        time.sleep(1)
        self.assertEqual(page(self.server, "return location.href"),
                         self.server.origin + SHELL_PAGE, "the dropped file was not opened")
        seen = page(self.server, "return window.seen.map(e => e.type)"
                                 ".filter(t => t.startsWith('drag') || t === 'drop')")
        self.assertEqual(seen, [])

    def test_a_drag_that_leaves_raises_drag_leave(self):
        folder = tempfile.mkdtemp(prefix="kavru-drag-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "a.txt")
        open(path, "w").close()
        self.start_drag_source([path])
        xdotool("mousemove", SOURCE_X + 100, SOURCE_Y + 100)
        time.sleep(0.2)
        xdotool("mousedown", 1)
        for x in range(SOURCE_X + 100, self.view_x + 400, 40):
            xdotool("mousemove", x, self.view_y + 300)
            time.sleep(0.05)
        time.sleep(0.3)
        for x in range(self.view_x + 400, SOURCE_X + 100, -40):
            xdotool("mousemove", x, self.view_y + 300)
            time.sleep(0.05)
        xdotool("mouseup", 1)
        leaves = wait_for(lambda: window_events(self.app, "drag-leave"))
        self.assertEqual(len(leaves), 1)
        self.assertEqual(window_events(self.app, "drag-drop"), [])

    def test_a_drag_inside_the_page_is_left_to_the_page(self):
        start = page(self.server, """const r = document.getElementById('drag').getBoundingClientRect();
            return [Math.round(r.left + 20), Math.round(r.top + 20)]""")
        end = page(self.server, """const r = document.getElementById('drop').getBoundingClientRect();
            return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]""")
        drag((self.view_x + start[0], self.view_y + start[1]),
             (self.view_x + end[0], self.view_y + end[1]))
        self.assertEqual(self.server.wait_beacon("page-drop"), "from the page")
        self.assertEqual(window_events(self.app, "drag-drop"), [])


if __name__ == "__main__":
    unittest.main()
