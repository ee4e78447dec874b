"""How a run of the program starts and ends."""
import os
import signal
import subprocess
import time
import unittest

from harness import App, PosServer, program_path, xdotool
from shell_support import SHELL_PAGE, focus, page, start_on, wait_for, window_events


def close_by_ctrl_w(app):
    focus(app.window_id())
    xdotool("key", "ctrl+w")


class LifecycleTest(unittest.TestCase):
    def setUp(self):
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)

    def test_closing_the_last_window_ends_with_status_zero(self):
        app = start_on(self.server, SHELL_PAGE)
        self.addCleanup(app.cleanup)
        close_by_ctrl_w(app)
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual([e["event"] for e in window_events(app)
                          if e["event"] in ("close-requested", "destroyed")],
                         ["close-requested", "destroyed"])

    def assert_still_open(self, app):
        """Everything the page asked of the program before this call has been
        handled: the program runs, its window is there, and the page still
        answers."""
        self.server.eval("alert('marker'); return 0", app=app)
        self.assertIsNone(app.proc.poll())
        app.window_id(timeout=1)
        self.assertEqual(self.server.eval("return 6 * 7", app=app), 42)
        self.assertEqual(window_events(app, "close-requested"), [])

    def close_from_the_page(self, app):
        # Once the answer has gone: a page that asks to close stops its loads.
        self.server.after_reply("window.close(); window.closeAsked = true;", app=app)
        self.assertTrue(wait_for(lambda: self.server.eval("return !!window.closeAsked",
                                                          app=app)))

    def test_the_page_cannot_close_the_window(self):
        app = start_on(self.server, SHELL_PAGE)
        self.addCleanup(app.cleanup)
        self.close_from_the_page(app)
        self.assert_still_open(app)
        # Replacing the page keeps the history at one entry: the engine still
        # lets a page so loaded ask to close.
        self.server.after_reply("location.replace('/shell/other.html');", app=app)
        self.assertTrue(self.server.wait_beacon("loaded")["href"].endswith("/shell/other.html"))
        self.close_from_the_page(app)
        self.assert_still_open(app)
        close_by_ctrl_w(app)
        self.assertEqual(app.wait_exit(), 0)

    def test_an_inner_frame_cannot_close_the_window(self):
        other = PosServer(port=0).start()
        self.addCleanup(other.stop)
        # The frame says when it has asked, so that the page knows without
        # reaching into a frame of another origin.
        closer = ("<script>setTimeout(() => { top.close(); "
                  "top.postMessage('close asked', '*'); }, 100)</script>")
        other.route("/closer.html", closer)
        self.server.route("/closer.html", closer)
        app = start_on(self.server, SHELL_PAGE)
        self.addCleanup(app.cleanup)
        for origin in (other.origin, self.server.origin):
            with self.subTest(origin=origin):
                self.server.eval("""
                    window.closeAsked = false;
                    addEventListener('message', (e) => {
                      if (e.data === 'close asked') window.closeAsked = true;
                    });
                    const frame = document.createElement('iframe');
                    frame.src = %r;
                    document.body.append(frame);
                    return 0""" % (origin + "/closer.html"), app=app)
                self.assertTrue(wait_for(lambda: self.server.eval("return window.closeAsked",
                                                                  app=app)))
                self.assert_still_open(app)
        close_by_ctrl_w(app)
        self.assertEqual(app.wait_exit(), 0)

    def test_termination_signals_end_like_quit(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                app = start_on(self.server, SHELL_PAGE)
                try:
                    app.window_id()
                    app.signal(sig)
                    self.assertEqual(app.wait_exit(), 0)
                    self.assertEqual(window_events(app, "close-requested"), [])
                finally:
                    app.cleanup()

    def test_cookie_and_local_storage_set_just_before_sigterm_survive(self):
        self.server.routes["/shell/cookie"] = lambda h: h._send(
            200, h.headers.get("Cookie") or "", "text/plain")
        home = self._home()
        app = start_on(self.server, SHELL_PAGE, home=home)
        page(self.server, "document.cookie = 'kept=yes; max-age=3600; path=/'; "
                          "localStorage.setItem('drawer', 'open'); return 0")
        app.signal(signal.SIGTERM)
        self.assertEqual(app.wait_exit(), 0)
        app.stop()
        again = start_on(self.server, SHELL_PAGE, home=home)
        self.addCleanup(again.stop)
        self.assertIn("kept=yes", page(self.server, "return document.cookie"))
        cookie_header = page(self.server, "return (await fetch('/shell/cookie')).text()")
        self.assertIn("kept=yes", cookie_header)
        self.assertEqual(page(self.server, "return localStorage.getItem('drawer')"), "open")

    def test_local_storage_survives_a_restart(self):
        home = self._home()
        app = start_on(self.server, SHELL_PAGE, home=home)
        page(self.server, "localStorage.setItem('till', '7'); return 0")
        close_by_ctrl_w(app)
        self.assertEqual(app.wait_exit(), 0)
        app.stop()
        self.assertTrue(os.path.isdir(os.path.join(home, "data", "ve.dudoreri.viveviz")))
        again = start_on(self.server, SHELL_PAGE, home=home)
        self.addCleanup(again.stop)
        self.assertEqual(page(self.server, "return localStorage.getItem('till')"), "7")

    def test_event_loop_off_the_main_thread_aborts_with_a_report(self):
        app = App(program=program_path("kavru-pos-e2e-off-main-thread")).start()
        self.addCleanup(app.cleanup)
        self.assertEqual(app.wait_exit(), -signal.SIGABRT)
        self.assertIn("the event loop must be created on the main thread", app.stderr())
        windows = subprocess.run(["xdotool", "search", "--pid", str(app.proc.pid)],
                                 capture_output=True, text=True).stdout.split()
        self.assertEqual(windows, [])
        self.assertFalse(any(path.startswith("/shell") or path == "/"
                             for _, path, _ in self.server.requests))

    def _home(self):
        import shutil
        import tempfile
        home = tempfile.mkdtemp(prefix="kavru-e2e-")
        self.addCleanup(shutil.rmtree, home, True)
        return home


if __name__ == "__main__":
    unittest.main()
