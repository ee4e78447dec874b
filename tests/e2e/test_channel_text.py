"""Text a page can send that once ended the program: it stays up and answers."""
import unittest

from harness import App, PosServer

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


if __name__ == "__main__":
    unittest.main()
