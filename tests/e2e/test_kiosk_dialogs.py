"""The kiosk build opens no dialog of the toolkit's own for a page, in the POS
page or in a frame of another origin: a file input gets no file, a colour
input keeps its colour, a password question is answered by the server's own
401, no second window shows, and the till runs on. (The default build's file
chooser is test_window's.)"""
import unittest

from harness import App, PosServer, program_path, xdotool
from shell_support import page, test_reports, visible_windows, wait_for
from window_manager import UnderAWindowManager

KIOSK = program_path("kavru-pos-e2e-kiosk")
COLOUR = "#336699"  # the inputs' colour
PASSWORD_ANSWER = "who are you?"  # the server's 401 body


def refused(app, dialog):
    return [report for report in test_reports(app, "kiosk")
            if report == {"event": "dialog-refused", "dialog": dialog}]


def ask_for_password(handler):
    handler._send(401, PASSWORD_ANSWER, "text/plain", {"WWW-Authenticate": 'Basic realm="till"'})


class KioskDialogs(UnderAWindowManager, unittest.TestCase):
    def setUp(self):
        self.frame_server = PosServer(port=0).start()
        self.addCleanup(self.frame_server.stop)
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)
        frame = self.frame_server.origin + "/kiosk/dialogs_frame.html"
        self.server.route("/", '<!doctype html><script>location.replace('
                          '"/kiosk/dialogs.html?frame=%s")</script>' % frame)
        for server in (self.server, self.frame_server):
            server.routes["/password"] = ask_for_password
        self.app = App(program=KIOSK).start()
        self.addCleanup(self.app.cleanup)
        self.server.wait_beacon("loaded", timeout=30)
        self.frame_server.wait_beacon("loaded", timeout=30)
        self.window = self.app.window_id()
        frame_at = page(self.server, """
            const r = document.getElementById('frame').getBoundingClientRect();
            return [Math.round(r.left), Math.round(r.top)]""")
        # Where each document's own page script runs, and where its view
        # starts in the window (full screen, no menu bar).
        self.documents = [("the POS page", self.server, [0, 0]),
                          ("a frame of another origin", self.frame_server, frame_at)]

    def click(self, server, offset, element):
        """Clicks the middle of `element` with the real pointer."""
        x, y = page(server, """
            const r = document.getElementById(%r).getBoundingClientRect();
            return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]"""
                    % element)
        xdotool("mousemove", "--window", self.window, "--sync", offset[0] + x, offset[1] + y)
        xdotool("click", 1)

    def assert_alone(self):
        """The till runs on with its one window."""
        self.assertIsNone(self.app.proc.poll(), self.app.stderr()[-2000:])
        self.assertEqual(visible_windows(self.app), [self.window])

    def test_a_file_input_gets_no_file_and_no_chooser_opens(self):
        for number, (where, server, offset) in enumerate(self.documents, start=1):
            with self.subTest(where):
                page(server, """
                    const input = document.getElementById('file');
                    window.changed = false;
                    input.addEventListener('change', () => { window.changed = true; });
                    window.cancelled = new Promise(
                        r => input.addEventListener('cancel', () => r(true)));
                    return 0""")
                self.click(server, offset, "file")
                self.assertEqual(page(server, """await window.cancelled; return [
                    document.getElementById('file').files.length, window.changed]"""), [0, False])
                self.assertEqual(len(refused(self.app, "file-chooser")), number)
                self.assert_alone()

    def test_a_colour_input_keeps_its_colour_and_no_chooser_opens(self):
        for number, (where, server, offset) in enumerate(self.documents, start=1):
            with self.subTest(where):
                self.click(server, offset, "colour")
                self.assertTrue(wait_for(lambda: len(refused(self.app, "color-chooser"))
                                         == number), test_reports(self.app, "kiosk"))
                self.assert_alone()
                self.assertEqual(page(server, "return document.getElementById('colour').value"),
                                 COLOUR)

    def test_a_password_question_is_answered_by_the_servers_401(self):
        # A frame of another origin asks only for a document of its own: its
        # requests for anything else are never asked about.
        fetch = "return (await fetch('/password')).status"
        frame = """
            const f = document.createElement('iframe');
            f.src = '/password';
            const loaded = new Promise(r => f.addEventListener('load', r));
            document.body.appendChild(f);
            await loaded;
            return f.contentDocument.body.textContent"""
        cases = [("the POS page's fetch", self.server, fetch, 401),
                 ("the POS page's frame", self.server, frame, PASSWORD_ANSWER),
                 ("a frame of another origin in it", self.frame_server, frame, PASSWORD_ANSWER)]
        for number, (where, server, script, answer) in enumerate(cases, start=1):
            with self.subTest(where):
                self.assertEqual(page(server, script), answer)
                self.assertEqual(len(refused(self.app, "authentication")), number)
                self.assert_alone()

if __name__ == "__main__":
    unittest.main()
