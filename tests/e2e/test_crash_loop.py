"""A page whose web process keeps ending is not reloaded forever."""
import os
import signal
import threading
import unittest

import processes
from harness import click_in_view, probe_lines, wait_for, wait_probe
from shell_support import start_for_test, web_process_pids

CRASH_PAGE = "kavru://localhost/crashed.html"
PAGE_PATH = "/crash/page.html"

PAGE = """<!doctype html><title>Crashing page</title>
<script>fetch("/beacon/loaded", {method: "POST", body: JSON.stringify({href: location.href})});</script>"""


def is_crash_page(line):
    return line["event"] == "finished" and line["uri"] == CRASH_PAGE


def crash_pages(app):
    return [line for line in probe_lines(app) if is_crash_page(line)]


class CrashLoopTest(unittest.TestCase):
    def start(self):
        self.loads = 0

        def serve(handler):
            self.loads += 1
            handler._send(200, PAGE)

        start_for_test(self, PAGE_PATH,
                       prepare=lambda server: server.routes.__setitem__(PAGE_PATH, serve))

    def end_web_process(self):
        """Ends the page's web process as the system does when it takes the
        memory back: at once, without a word."""
        pids = wait_for(lambda: web_process_pids(self.app.proc.pid))
        self.assertTrue(pids, "no web process")
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def end_every_load(self):
        """Ends the web process of every load of the page from now on, until
        the test ends (the first load's is ended at once)."""
        stop = threading.Event()

        def run():
            self.end_web_process()
            while not stop.is_set():
                try:
                    self.server.wait_beacon("loaded", timeout=0.5)
                except TimeoutError:
                    continue
                if not stop.is_set():
                    self.end_web_process()

        thread = threading.Thread(target=run, daemon=True)
        thread.start()
        # Cleanups run last first: the thread is told to stop, then joined.
        self.addCleanup(thread.join)
        self.addCleanup(stop.set)

    def test_the_third_end_within_a_minute_shows_the_crash_page(self):
        self.start()
        self.end_every_load()
        crash = wait_probe(self.app, is_crash_page, timeout=60, what="the crash page")
        self.assertEqual(crash["page"]["p"], "Sahifa ishlamay qoldi")
        self.assertEqual(crash["page"]["button"], "Qayta urinish")
        self.assertEqual(self.loads, 3, "the first load and two reloads")

        # Nothing reloads any more: the tree comes to rest.
        busy = processes.busy_cores(self.app.process_ids, 5)
        self.assertLess(busy, 0.1, "cores kept busy on the crash page")
        self.assertEqual(self.loads, 3)

        # The button tries the page again; it ends at once once more, so the
        # crash page is back without three more ends.
        rect = crash["page"]["button_rect"]
        click_in_view(crash["view"], rect["x"] + rect["width"] / 2, rect["y"] + rect["height"] / 2)
        self.assertTrue(wait_for(lambda: self.loads == 4, timeout=20), self.loads)
        wait_probe(self.app, lambda line: len(crash_pages(self.app)) >= 2, timeout=30,
                   what="the crash page again")
        self.assertEqual(self.loads, 4)

    def test_a_page_that_ends_once_is_reloaded(self):
        self.start()
        self.end_web_process()
        reloaded = self.server.wait_beacon("loaded", timeout=30)
        self.assertEqual(reloaded["href"], self.server.origin + PAGE_PATH)
        self.assertEqual(self.loads, 2)
        # The crash page would have stood in for this reload.
        self.assertEqual(crash_pages(self.app), [])


if __name__ == "__main__":
    unittest.main()
