"""A normal start and quit writes nothing on stderr: a till's log holds only
what needs attention."""
import json
import os
import signal
import time
import unittest

from harness import App, PosServer, xdotool


def is_test_report(line):
    try:
        return "kavru-test" in json.loads(line)
    except (ValueError, TypeError):
        return False


def program_lines(text):
    """stderr without the lines that only the test build writes (its load
    probe and its window and menu reports)."""
    return [line for line in text.splitlines()
            if line.strip() and not line.startswith("KAVRU-PROBE ") and not is_test_report(line)]


class QuietStartTest(unittest.TestCase):
    def test_start_and_ctrl_q_print_nothing(self):
        with PosServer() as server, App() as app:
            server.wait_beacon("loaded")
            window = app.window_id()
            xdotool("windowfocus", "--sync", window)
            xdotool("key", "ctrl+q")
            self.assertEqual(app.wait_exit(timeout=30), 0)
            self.assertEqual(program_lines(app.stderr()), [])

    def test_quit_with_a_network_process_that_does_not_answer_prints_nothing(self):
        # The website data is handed to disk at quit by asking the network
        # process; one that never answers is given up on after 5 s.
        with PosServer() as server, App() as app:
            server.wait_beacon("loaded")
            network = [pid for pid in app.process_ids() if command_name(pid) == "WebKitNetworkPr"]
            self.assertEqual(len(network), 1, [command_name(pid) for pid in app.process_ids()])
            os.kill(network[0], signal.SIGSTOP)
            started = time.monotonic()
            app.signal(signal.SIGTERM)
            self.assertEqual(app.wait_exit(timeout=30), 0)
            self.assertGreaterEqual(time.monotonic() - started, 4.5, "the flush waited")
            self.assertEqual(program_lines(app.stderr()), [])


def command_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return None


if __name__ == "__main__":
    unittest.main()
