"""Printing when the table grants it (a test-only variant; the shipped program
refuses it: see test_bridge)."""
import subprocess
import unittest

from harness import App, PosServer, program_path, xdotool
from shell_support import focus, wait_for


def print_dialogs():
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Print$"],
                          capture_output=True, text=True).stdout.split()


class PrintDialog(unittest.TestCase):
    def test_window_print_opens_the_print_dialog_and_settles_when_it_closes(self):
        with PosServer() as server, App(program=program_path("kavru-pos-e2e-zoom-print")) as app:
            server.wait_beacon("loaded")
            server.eval("""
                window.print().then(() => 'resolved', (e) => 'rejected: ' + e)
                  .then((outcome) => fetch('/beacon/printed', {method: 'POST',
                                                              body: JSON.stringify(outcome)}));
                return true""")
            self.assertTrue(wait_for(print_dialogs, 15), "no print dialog")
            self.assertTrue(server.beacons.empty(), "the call settled before the dialog closed")
            dialog = print_dialogs()[0]
            focus(dialog)
            # A real key press, not one sent to the window: Escape closes the
            # dialog on the press, and a release sent after it to the window
            # would find no window.
            xdotool("key", "Escape")
            self.assertEqual(server.wait_beacon("printed"), "resolved")
            self.assertTrue(wait_for(lambda: not print_dialogs(), 10), "dialog still open")
            self.assertIsNone(app.proc.poll())


if __name__ == "__main__":
    unittest.main()
