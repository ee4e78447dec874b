"""A normal start and quit writes nothing on stderr: a till's log holds only
what needs attention."""
import json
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


if __name__ == "__main__":
    unittest.main()
