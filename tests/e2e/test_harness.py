"""The harness itself: page scripts run exactly once, a stopped program
leaves no process behind, and a program without test hooks is refused."""
import http.client
import json
import os
import threading
import unittest

import processes
from harness import BUILD_DIR, NO_SESSION_BUS, App, PosServer, TestHooksMissing
from shell_support import wait_for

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


if __name__ == "__main__":
    unittest.main()
