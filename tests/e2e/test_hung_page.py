"""A page that stops answering does not lock the till."""
import subprocess
import time
import unittest

from harness import xdotool
from shell_support import focus, start_for_test, test_reports, wait_for

QUESTION = "Sahifa javob bermayapti"

LOOPING = """<!doctype html><title>Looping page</title>
<input id="field" autofocus>
<script>
  fetch("/beacon/loaded", {method: "POST", body: JSON.stringify({href: location.href})})
    .then(() => setTimeout(() => { for (;;) {} }, 300));
</script>"""

RECOVERED = """<!doctype html><title>Fresh page</title>
<script>fetch("/beacon/fresh", {method: "POST", body: "1"});</script>"""

# Loops for good from two seconds after its load, once the server has
# answered its mark: the request blocks the page until then, so the server
# sees the hang begin.
LOOPING_LATER = """<!doctype html><title>Looping page</title>
<input id="field" autofocus>
<script>
  fetch("/beacon/loaded", {method: "POST", body: JSON.stringify({href: location.href})})
    .then(() => setTimeout(() => {
      const mark = new XMLHttpRequest();
      mark.open("POST", "/hang/mark", false);
      mark.send();
      for (;;) {}
    }, 2000));
</script>"""

BLOCKING = """<!doctype html><title>Busy page</title>
<input id="field" autofocus>
<script>
  fetch("/beacon/loaded", {method: "POST", body: JSON.stringify({href: location.href})})
    .then(() => setTimeout(() => {
      const end = Date.now() + %d;
      while (Date.now() < end) {}
      fetch("/beacon/recovered", {method: "POST", body: "1"});
    }, 300));
</script>"""


def question_windows():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % QUESTION],
                         capture_output=True, text=True).stdout
    return out.split()


def hang_states(app):
    return [r["state"] for r in test_reports(app, "hang")]


class HungPageTest(unittest.TestCase):
    def start(self, routes):
        def serve(server):
            for path, body in routes.items():
                if callable(body):
                    server.routes[path] = body
                else:
                    server.route(path, body)

        self.window = start_for_test(self, "/hang/page.html", prepare=serve)
        focus(self.window)

    def loop_on_first_load(self):
        loads = []

        def serve(handler):
            loads.append(1)
            handler._send(200, LOOPING if len(loads) == 1 else RECOVERED)
        self.start({"/hang/page.html": serve})
        return loads

    def press_until(self, state, timeout=20):
        """Types into the page until the window reports `state`: WebKit
        notices a hang when the page fails to take a key in time."""
        deadline = time.time() + timeout
        while state not in hang_states(self.app):
            self.assertLess(time.time(), deadline, "no %r: %s" % (state, hang_states(self.app)))
            xdotool("key", "a")
            time.sleep(0.5)

    def wait_unresponsive(self):
        self.press_until("unresponsive")

    def test_ctrl_q_quits_while_the_page_loops(self):
        self.loop_on_first_load()
        self.wait_unresponsive()
        xdotool("key", "ctrl+q")
        self.assertEqual(self.app.wait_exit(timeout=15), 0)

    def start_looping_later(self):
        """Starts on a page that loops from two seconds after its load, and
        returns when the loop began, as the server saw it."""
        marks = []

        def mark(handler):
            marks.append(time.monotonic())
            handler._send(204)
        self.start({"/hang/page.html": LOOPING_LATER, "/hang/mark": mark})
        self.assertTrue(wait_for(lambda: marks, timeout=15), "the page's mark")
        return marks[0]

    def wait_state(self, state, timeout=25):
        self.assertTrue(wait_for(lambda: state in hang_states(self.app), timeout=timeout,
                                 interval=0.05), "no %r: %s" % (state, hang_states(self.app)))

    def test_the_first_ctrl_q_of_a_hang_quits_without_any_key_before(self):
        self.start_looping_later()
        # The window found the hang by itself: no key has been pressed.
        self.wait_state("unresponsive", timeout=15)
        xdotool("key", "ctrl+q")
        self.assertEqual(self.app.wait_exit(timeout=10), 0)

    def test_the_question_comes_ten_seconds_after_the_hang_began_without_a_key(self):
        began = self.start_looping_later()
        # Timed by the window's report, which it writes as it shows the
        # question; the window may be on screen a moment before.
        self.wait_state("question-shown")
        asked_after = time.monotonic() - began
        self.wait_question()
        self.assertGreater(asked_after, 8)
        self.assertLess(asked_after, 16)
        self.assertEqual(hang_states(self.app), ["unresponsive", "question-shown"])

    def test_the_question_comes_and_reload_gives_a_fresh_page(self):
        loads = self.loop_on_first_load()
        self.wait_unresponsive()
        windows = [self.wait_question()]
        self.assertTrue(wait_for(lambda: hang_states(self.app)[-1] == "question-shown"),
                        hang_states(self.app))
        # "Kutish" has the focus; "Qayta yuklash" is the next button.
        focus(windows[0])
        xdotool("key", "Tab", "space")
        self.server.wait_beacon("fresh", timeout=30)
        self.assertEqual(len(loads), 2)
        self.assertTrue(wait_for(lambda: question_windows() == []))
        self.assertIsNone(self.app.proc.poll())

    def wait_question(self):
        windows = wait_for(question_windows, timeout=25)
        self.assertEqual(len(windows), 1, "the question is on screen")
        return windows[0]

    def test_wait_closes_the_question_and_asks_again(self):
        self.loop_on_first_load()
        self.wait_unresponsive()
        question = self.wait_question()
        focus(question)
        xdotool("key", "space")
        self.assertTrue(wait_for(lambda: question_windows() == []))
        # The window reports after it acted: wait for the report, not the window.
        self.assertTrue(wait_for(lambda: hang_states(self.app)[-1] == "question-closed"),
                        hang_states(self.app))
        self.wait_question()
        self.assertTrue(wait_for(lambda: hang_states(self.app).count("question-shown") == 2),
                        hang_states(self.app))

    def test_the_question_goes_by_itself_when_the_page_recovers(self):
        self.start({"/hang/page.html": BLOCKING % 20000})
        self.wait_unresponsive()
        self.wait_question()
        self.server.wait_beacon("recovered", timeout=30)
        self.assertTrue(wait_for(lambda: question_windows() == [], timeout=15))
        self.assertEqual(hang_states(self.app)[-2:], ["responsive", "question-closed"])
        xdotool("key", "ctrl+q")
        self.assertEqual(self.app.wait_exit(timeout=15), 0)

    def test_a_page_busy_for_a_few_seconds_is_never_asked_about(self):
        # Three seconds may pass before WebKit even calls the page
        # unresponsive; six surely make it, and recover before the question.
        for busy_ms, reported_unresponsive in [(3000, False), (6000, True)]:
            with self.subTest(busy_ms=busy_ms):
                self.start({"/hang/page.html": BLOCKING % busy_ms})
                began = time.time()
                if reported_unresponsive:
                    self.wait_unresponsive()
                else:
                    xdotool("key", "a")
                self.server.wait_beacon("recovered", timeout=20)
                if reported_unresponsive:
                    self.assertTrue(wait_for(lambda: "responsive" in hang_states(self.app)))
                # The question would be due ten seconds after the hang began.
                while time.time() < began + 14:
                    self.assertEqual(question_windows(), [])
                    time.sleep(0.5)
                self.assertNotIn("question-shown", hang_states(self.app))
                xdotool("key", "ctrl+q")
                self.assertEqual(self.app.wait_exit(timeout=15), 0)
                self.app.cleanup()
                self.server.stop()


if __name__ == "__main__":
    unittest.main()
