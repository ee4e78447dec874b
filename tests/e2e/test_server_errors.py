"""A POS server that answers "try again later" does not strand the till."""
import os
import time
import unittest

from harness import App, PAGES, PosServer, probe_lines, wait_probe

ERROR_PAGE = "<!doctype html><title>Down</title><h1>Server down for a moment</h1>"
LOCAL_ROOT = "kavru://localhost/"


class ServerErrorTest(unittest.TestCase):
    def run_outage(self, status, headers, seconds_down=5):
        """The start address answers `status` for a while, then the POS page;
        returns the app, the server and the view's requests for it."""
        with open(os.path.join(PAGES, "index.html"), "rb") as f:
            pos_page = f.read()
        up_at = []  # counted from the first request, however long start-up takes

        def start_address(handler):
            if not up_at:
                up_at.append(time.time() + seconds_down)
            if time.time() < up_at[0]:
                handler._send(status, ERROR_PAGE, headers=headers)
            else:
                handler._send(200, pos_page)

        server = PosServer().start()
        self.addCleanup(server.stop)
        server.routes["/"] = start_address
        app = App().start()
        self.addCleanup(app.cleanup)
        loaded = server.wait_beacon("loaded", timeout=90)
        self.assertEqual(loaded["href"], server.origin + "/")
        self.assertEqual(server.eval("return document.title"), "POS test page")
        return app, server

    def assert_no_flicker(self, app, server):
        wait_probe(app, lambda l: l["event"] == "finished"
                   and (l.get("page") or {}).get("h1") == "POS test page", what="the POS page")
        finished = [l for l in probe_lines(app) if l["event"] == "finished"]
        shown = [(l.get("page") or {}).get("h1") for l in finished]
        self.assertEqual(shown, ["Server down for a moment", "POS test page"],
                         "the server's page stays until the POS page replaces it")
        self.assertFalse([l for l in probe_lines(app) if l["uri"].startswith(LOCAL_ROOT)])
        asked = [r for r in server.requests if r[1] == "/"]
        view_loads = [r for r in asked if "AppleWebKit" in r[2].get("User-Agent", "")]
        self.assertEqual(len(view_loads), 2, "the view loads only when the server is back")
        self.assertGreater(len(asked), len(view_loads), "the server was asked in the background")

    def test_unavailable_then_back_without_retry_after(self):
        app, server = self.run_outage(503, {})
        self.assert_no_flicker(app, server)

    def test_unavailable_with_retry_after_seconds(self):
        app, server = self.run_outage(503, {"Retry-After": "3"})
        self.assert_no_flicker(app, server)

    def test_bad_gateway_then_back(self):
        app, server = self.run_outage(502, {}, seconds_down=3)
        self.assert_no_flicker(app, server)

    def test_internal_error_is_left_on_screen(self):
        server = PosServer().start()
        self.addCleanup(server.stop)
        server.route("/", ERROR_PAGE, status=500)
        app = App().start()
        self.addCleanup(app.cleanup)
        deadline = time.time() + 30
        while not [l for l in probe_lines(app) if l["event"] == "finished"]:
            self.assertLess(time.time(), deadline, "the error page never finished")
            time.sleep(0.2)
        # Longer than the first two retries would wait.
        time.sleep(8)
        self.assertEqual(len([r for r in server.requests if r[1] == "/"]), 1, "no retries")


if __name__ == "__main__":
    unittest.main()
