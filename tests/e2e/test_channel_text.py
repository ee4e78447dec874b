"""Text a page can send that once ended the program, and a fault inside the
core on what a page sent: the program stays up and answers."""
import json
import os
import unittest

from harness import PAGES, App, PosServer, test_reports

# Each message is unreadable; each should come back as one console error.
SEND_AND_COLLECT = """
const errors = [];
console.error = (message) => errors.push(message);
const messages = %s;
for (const message of messages) window.ipc.postMessage(message);
while (errors.length < messages.length) await new Promise((r) => setTimeout(r, 20));
return errors;
"""


class ChannelText(unittest.TestCase):
    def test_multibyte_and_lone_surrogate_text_leave_the_program_running(self):
        with PosServer() as server, App() as app:
            server.wait_beacon("loaded")
            errors = server.eval(SEND_AND_COLLECT % r"""['é', '\ud800', 'x\udfff', '€ ' + '['.repeat(300)]""")
            self.assertEqual(len(errors), 4)
            # Each is the reader's own message, not a failure of reporting it.
            for error in errors[:3]:
                self.assertTrue(error.startswith("[json.exception.parse_error"), error)
            self.assertEqual(errors[3], "JSON nested more than 256 levels deep")
            self.assertIsNone(app.proc.poll())
            self.assertNotIn("unexpected exception", app.stderr())
            # Still answering invocations afterwards.
            self.assertEqual(server.eval("""
                try { await window.print(); return 'resolved'; } catch (e) { return e; }"""),
                             "Command plugin:webview|print not allowed by ACL")


# The command on which the test program's observer throws from inside the
# core, with the text the page sent as the exception's (main_e2e.cpp).
THROWING_COMMAND = "plugin:kavru-test|throw"
# Text the page chooses, with a line break, quotes and a letter beyond ASCII,
THROWN_TEXT = 'line one\nline "two" \u00e9'
# and as it stands in the program's one line about it.
LOGGED_TEXT = r'line one\x0aline \"two\" \xc3\xa9'

# Invokes the throwing command through the page's transport and waits for
# whichever answer comes: the invocation settling, or a console error.
INVOKE_THROWING = """
const errors = [];
console.error = (message) => errors.push(String(message));
let outcome = null;
window.__KAVRU_INTERNALS__.invoke(%s, %s).then(
    (value) => { outcome = ["resolved", value]; }, (error) => { outcome = ["rejected", error]; });
while (outcome === null && errors.length === 0) await new Promise((r) => setTimeout(r, 20));
return {outcome, errors};
"""

# A page whose policy keeps the bridge endpoint out: the transport falls back
# to the message channel.
BLOCKED_POLICY = {"Content-Security-Policy": "connect-src 'self'"}


class CoreFailure(unittest.TestCase):
    def test_exception_in_the_core_is_one_escaped_line_and_the_failure_answer(self):
        cases = [
            # transport, headers of the page, the one line on stderr, what the page gets
            ("endpoint", {},
             "Kavru: unexpected exception in the bridge endpoint's body read: " + LOGGED_TEXT,
             {"outcome": ["rejected", "internal error"], "errors": []}),
            # The channel answers a message it failed to process as one it
            # could not read: with a console error.
            ("channel", BLOCKED_POLICY,
             "Kavru: unexpected exception in the message channel: " + LOGGED_TEXT,
             {"errors": ["internal error"]}),
        ]
        with open(os.path.join(PAGES, "index.html")) as f:
            page = f.read()
        for via, headers, line, answer in cases:
            with self.subTest(via=via), PosServer() as server:
                server.route("/", page, headers=headers)
                with App() as app:
                    server.wait_beacon("loaded")
                    got = server.eval(INVOKE_THROWING % (json.dumps(THROWING_COMMAND),
                                                         json.dumps(THROWN_TEXT)), app=app)
                    for key, value in answer.items():
                        self.assertEqual(got[key], value, key)
                    self.assertEqual([i["via"] for i in test_reports(app, "invocation")
                                      if i["command"] == THROWING_COMMAND], [via])
                    # Written before the page was answered.
                    self.assertEqual([l for l in app.stderr().splitlines()
                                      if "unexpected exception" in l], [line])
                    self.assertIsNone(app.proc.poll())
                    self.assertEqual(server.eval("""
                        try { await window.print(); return 'resolved'; } catch (e) { return e; }""",
                                                 app=app),
                                     "Command plugin:webview|print not allowed by ACL")


if __name__ == "__main__":
    unittest.main()
