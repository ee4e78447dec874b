"""The harness itself: page scripts run exactly once, a stopped program
leaves no process behind, a program without test hooks is refused, and the
dummy display's monitors come and go as GDK and the window manager see them."""
import http.client
import json
import os
import queue
import subprocess
import tempfile
import threading
import unittest

import processes
from dummy_display import OnADummyDisplay, modeline
from harness import BUILD_DIR, NO_SESSION_BUS, App, PosServer, TestHooksMissing
from shell_support import wait_for
from window_manager import UnderAWindowManager
from zpl_image import ZplError, decode as decode_zpl, has_status_query

COUNT_RUN = "window.runs = (window.runs || 0) + 1; return window.runs"


class StalePoll:
    """A poll held open as by a page that navigated away: it is handed a
    script but never claims it, then tries to claim it late."""

    def __init__(self, server):
        self.port = server.port
        self.command = None
        self.thread = threading.Thread(target=self._poll, daemon=True)
        self.thread.start()

    def _request(self, method, path, body=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        try:
            connection.request(method, path, body=body)
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def _poll(self):
        status, body = self._request("GET", "/harness/poll")
        if status == 200:
            self.command = json.loads(body)

    def claim_late(self):
        status, _ = self._request("POST", "/harness/claim", json.dumps(self.command["id"]))
        return status


class PageScripts(unittest.TestCase):
    def setUp(self):
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)

    def test_a_script_handed_to_a_stale_poll_runs_once_in_the_live_page(self):
        self.app = App().start()
        self.addCleanup(self.app.cleanup)
        self.server.wait_beacon("loaded")
        stale = StalePoll(self.server)
        self.assertTrue(wait_for(lambda: self.server.polls_waiting >= 2), "page and stale poll wait")
        self.assertEqual(self.server.eval(COUNT_RUN), 1)
        stale.thread.join(30)
        self.assertEqual(stale.command["script"], COUNT_RUN, "the stale poll was offered it too")
        self.assertEqual(stale.claim_late(), 409, "but cannot run it once the page did")
        self.assertEqual(self.server.eval("return window.runs"), 1)

    def test_a_script_no_page_took_in_time_is_never_run_later(self):
        with self.assertRaises(TimeoutError):
            self.server.eval(COUNT_RUN, timeout=1)
        self.app = App().start()
        self.addCleanup(self.app.cleanup)
        self.server.wait_beacon("loaded")
        self.assertEqual(self.server.eval("return window.runs || 0"), 0)


class Processes(unittest.TestCase):
    def test_stop_ends_the_program_its_web_processes_and_its_bus(self):
        with PosServer() as server:
            app = App().start()
            try:
                server.wait_beacon("loaded")
                started = app.process_ids() | {app.bus.proc.pid}
                self.assertGreaterEqual(len(started), 4, processes.describe(started))
            finally:
                app.cleanup()
            self.assertEqual(processes.alive(started), set())


class TestHooks(unittest.TestCase):
    def test_a_program_without_test_hooks_is_refused_at_start(self):
        # The shipped program installs none: started as a test program, it
        # must fail at once with the reason, not leave every wait to time out.
        app = App(program=os.path.join(BUILD_DIR, "kavru-pos"), env=NO_SESSION_BUS,
                  test_program=True)
        self.addCleanup(app.cleanup)
        with self.assertRaisesRegex(TestHooksMissing, "installed no test hooks"):
            app.start()
        self.assertIsNotNone(app.proc.poll(), "the refused program is stopped")


# Runs the GDK client: the system's python3 has the GI bindings.
SYSTEM_PYTHON = "/usr/bin/python3"
MONITOR_WATCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "programs",
                             "monitor_watch.py")


class MonitorWatch:
    """programs/monitor_watch.py on this DISPLAY; its lines, as they come."""

    def __init__(self):
        self.proc = subprocess.Popen([SYSTEM_PYTHON, MONITOR_WATCH], stdout=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())
        self.lines.put(None)  # it ended

    def next_line(self, timeout=30):
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise TimeoutError("the monitor watch said nothing in %ss" % timeout) from None
        if line is None:
            raise RuntimeError("the monitor watch ended (status %s)" % self.proc.wait())
        return line

    def lines_until_ready(self):
        lines = []
        while (line := self.next_line()) != "ready":
            lines.append(line)
        return lines

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        self.proc.stdout.close()


def desktop_geometry():
    """The size of the desktop as the window manager announces it."""
    out = subprocess.run(["xprop", "-root", "_NET_DESKTOP_GEOMETRY"], capture_output=True,
                         text=True).stdout
    return out.split("=", 1)[1].strip() if "=" in out else None


class DummyDisplayMonitors(OnADummyDisplay, UnderAWindowManager, unittest.TestCase):
    # (what the test does, what GDK then says, the monitors RandR then has,
    # the desktop's size the window manager then announces)
    STEPS = (
        (("plug", "DUMMY1", 1024, 768, "DUMMY0"), "monitor-added DUMMY1 1920 0 1024 768",
         ["DUMMY0", "DUMMY1"], "2944, 1080"),
        (("plug", "DUMMY2", 1366, 768, "DUMMY1"), "monitor-added DUMMY2 2944 0 1366 768",
         ["DUMMY0", "DUMMY1", "DUMMY2"], "4310, 1080"),
        (("unplug", "DUMMY2"), "monitor-removed DUMMY2", ["DUMMY0", "DUMMY1"], "2944, 1080"),
        (("unplug", "DUMMY1"), "monitor-removed DUMMY1", ["DUMMY0"], "1920, 1080"),
        (("plug", "DUMMY1", 1280, 1024, "DUMMY0"), "monitor-added DUMMY1 1920 0 1280 1024",
         ["DUMMY0", "DUMMY1"], "3200, 1080"),
    )

    def test_gdk_and_the_window_manager_see_monitors_plugged_in_and_unplugged(self):
        display = self.dummy_display
        self.assertEqual(display.monitors(), [("DUMMY0", 0, 0, 1920, 1080)])
        watch = MonitorWatch()
        self.addCleanup(watch.stop)
        self.assertEqual(watch.lines_until_ready(), ["monitor DUMMY0 0 0 1920 1080"])
        for (action, *args), said, monitors, desktop in self.STEPS:
            with self.subTest(action=action, args=args):
                getattr(display, action)(*args)
                self.assertEqual(watch.next_line(), said)
                self.assertEqual([name for name, *_ in display.wait_monitors(len(monitors))],
                                 monitors)
                self.assertTrue(wait_for(lambda: desktop_geometry() == desktop),
                                "the window manager announces %s, not %s" % (
                                    desktop, desktop_geometry()))


class Modelines(unittest.TestCase):
    # The coordinated video timings' own examples (the modelines a monitor of
    # that size announces at 60 Hz).
    CASES = (
        ((1024, 768), (63.5, (1024, 1072, 1176, 1328), (768, 771, 775, 798))),
        ((1920, 1080), (173.0, (1920, 2048, 2248, 2576), (1080, 1083, 1088, 1120))),
        ((1280, 1024), (109.0, (1280, 1368, 1496, 1712), (1024, 1027, 1034, 1063))),
    )

    def test_a_mode_has_the_timings_a_monitor_of_its_size_announces(self):
        for size, expected in self.CASES:
            with self.subTest(size=size):
                self.assertEqual(modeline(*size), expected)


def zpl_box(data, size="8,8,2", width=12, length=4):
    return b"^XA\n^PW%d\n^LL%d\n^FO0,0^GFA,%s,%s^FS\n^XZ" % (width, length, size.encode(), data)


def dot_rows(picture):
    return ["".join("#" if picture.dot(x, y) else "." for x in range(picture.width))
            for y in range(picture.height)]


class ZplPictures(unittest.TestCase):
    """zpl_image reads labels as a printer draws them, shorthands and all."""
    BOX = ["############", "#..........#", "#..........#", "############"]

    def test_the_shorthands_expand_to_the_same_dots(self):
        for data in (b"FFF080108010FFF0", b"FFF08010:FFF0", b"IF,801,:IF,",
                     b"FFF0\r\n8010\r\n:\r\nFFF0", b"HFF0801,:IF0 extra digits ignored"):
            with self.subTest(data=data):
                picture = decode_zpl(zpl_box(data))
                self.assertEqual((picture.width, picture.height), (12, 4))
                self.assertEqual(dot_rows(picture), self.BOX)
                self.assertEqual(picture.black_dots(), 28)

    def test_counts_add_up_and_rows_fill(self):
        # 327 B's and a 0: one 1312-dot row; then a row all black.
        picture = decode_zpl(zpl_box(b"vMB,MvB0", "328,328,164", 1312, 2))
        self.assertEqual(picture.bits, (b"\xbb" * 163 + b"\xb0") * 2)
        picture = decode_zpl(zpl_box(b",!", "4,4,2", 16, 2))
        self.assertEqual(picture.bits, b"\x00\x00\xff\xff")

    def test_fields_go_where_the_label_puts_them_and_labels_stack(self):
        data = (b"^XA^PW16^LL3^LH2,0^FO1,1^GFA,1,1,1,F0^FS^FO0,0^A0N,20,20^FDtext^FS^XZ"
                b"~JA^XA^PW8^LL1^FO0,0^GFA,1,1,1,81^FS^XZ")
        labels = decode_zpl(data)
        self.assertEqual([(label.width, label.height) for label in labels.labels],
                         [(16, 3), (8, 1)])
        self.assertEqual(dot_rows(labels), ["................", "...####.........",
                                            "................", "#......#........"])
        # A dot past the label's width is not printed.
        self.assertEqual(decode_zpl(zpl_box(b"FFFF", "2,2,2", 12, 1)).bits, b"\xff\xf0")

    def test_what_a_printer_would_have_to_guess_is_an_error(self):
        for data in (zpl_box(b":FFF08010:FFF0"),      # no row to repeat
                     zpl_box(b"FFF08010:FFF"),        # short
                     zpl_box(b"FFF0801LFFF0"),        # a run into the next row
                     zpl_box(b"FFF08010:FFFI"),       # a count with no digit
                     zpl_box(b"FFF08010:FFF0", "6,8,2"),
                     zpl_box(b"FFF08010:FFF0", "8,8,3"),
                     zpl_box(b":B64:AAAA:0000", "8,8,2"),
                     b"^XA^GFC,8,8,2,FFF080108010FFF0^FS^XZ",
                     zpl_box(b"FFF080108010FFF0")[:-3]):
            with self.subTest(data=data):
                self.assertRaises(ZplError, decode_zpl, data)

    def test_the_picture_saves_as_a_pgm_with_a_border(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "label.pgm")
            decode_zpl(zpl_box(b"IF,801,:IF,")).save_pgm(path, scale=2)
            with open(path, "rb") as saved:
                pgm = saved.read()
        self.assertTrue(pgm.startswith(b"P5\n56 40\n255\n"))
        self.assertEqual(len(pgm), len(b"P5\n56 40\n255\n") + 56 * 40)
        self.assertEqual(pgm.count(b"\x00"), 28 * 4)

    def test_a_status_query_is_found_anywhere(self):
        for data, expected in ((b"\x10\x04\x01", True), (b"^XA^XZ\x10\x04\x04^XA", True),
                               (b"\x10\x04", True), (zpl_box(b"IF,801,:IF,"), False),
                               (b"\x10\x14\x01\x00\x01", False), (b"\x10", False),
                               (b"\x04\x10", False), (b"", False)):
            with self.subTest(data=data):
                self.assertIs(has_status_query(data), expected)


if __name__ == "__main__":
    unittest.main()
