"""A hostile page, and a third-party frame of another origin inside it, throw
garbage at every way into the native side. Afterwards the program still runs,
the bridge still refuses what the table does not grant, its memory stayed
bounded, and Ctrl+Q still ends it normally."""
import sys
import unittest
import urllib.parse

from harness import App, PosServer, xdotool
from shell_support import focus

REFUSAL = "Command plugin:webview|print not allowed by ACL"
PRINT = "try { await window.print(); return 'resolved'; } catch (e) { return e; }"

# Every script-message handler the program registers in its web view: the
# message channel and the file input hint.
MESSAGE_HANDLERS = ["ipc", "kavruFileInput"]

# The message handlers get about 600 MB of strings, copied into the web
# process, the program and their script heaps, which collect it lazily: the
# whole process tree (100 to 200 MiB at the start) has been seen up to about
# 400 MiB larger right after it, the program's own part back within 40 MiB
# of its start some seconds later, and the tree 2 to 20 MiB larger in the
# other cases. Growth beyond this is a leak, not garbage waiting for
# collection.
MEMORY_GROWTH_BOUND_KIB = 1024 * 1024

# Generous: each step moves up to a few hundred megabytes on a loaded machine,
# and a request the program stalls on is given a minute (see garbage.js).
STEP_SECONDS = 600


class HostilePage(unittest.TestCase):
    def setUp(self):
        self.frame_server = PosServer(port=0).start()
        self.addCleanup(self.frame_server.stop)
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)
        frame = self.frame_server.origin + "/hostile/frame.html"
        self.server.route("/", "", status=302, headers={
            "Location": "/hostile/index.html?" + urllib.parse.urlencode({"frame": frame})})
        self.app = App().start()
        self.addCleanup(self.app.cleanup)
        self.server.wait_beacon("loaded", timeout=60)
        self.frame_server.wait_beacon("loaded", timeout=60)
        self.assertEqual(self.server.eval(PRINT), REFUSAL, "refused before the garbage too")
        self.memory_before = self.app.memory_kib()

    def run_in(self, server, script):
        try:
            return server.eval(script, timeout=STEP_SECONDS, app=self.app)
        except (RuntimeError, TimeoutError) as error:
            self.fail("%s\nprogram's stderr ends:\n%s" % (error, self.app.stderr()[-3000:]))

    def in_page(self, script):
        return self.run_in(self.server, script)

    def in_frame(self, script):
        return self.run_in(self.frame_server, script)

    def assert_unharmed(self):
        """Still running, still refusing, bounded memory, and it quits."""
        self.assertIsNone(self.app.proc.poll(), self.app.stderr()[-3000:])
        self.assertEqual(self.in_page(PRINT), REFUSAL)
        after = self.app.memory_kib()
        growth = after - self.memory_before
        print("memory of the process tree: %d KiB before, %d KiB after" % (self.memory_before, after),
              file=sys.stderr)
        self.assertLess(growth, MEMORY_GROWTH_BOUND_KIB,
                        "memory grew by %d KiB from %d KiB" % (growth, self.memory_before))
        focus(self.app.window_id())
        xdotool("key", "ctrl+q")
        self.assertEqual(self.app.wait_exit(60), 0, self.app.stderr()[-3000:])

    def assert_all_sent(self, outcome, handlers):
        self.assertEqual(sorted(outcome), sorted(handlers))
        for name, counts in outcome.items():
            # Only values that cannot be cloned (a function) or turned into
            # text (a 200,000-deep array) may be refused by the page itself.
            self.assertGreaterEqual(counts["sent"], counts["garbage"] - 2, (name, counts))

    def test_message_handlers_from_the_page_and_from_a_frame(self):
        handlers = "hostile.throughMessageHandlers(%r)" % MESSAGE_HANDLERS
        self.assert_all_sent(self.in_page("return " + handlers),
                             ["window.ipc"] + MESSAGE_HANDLERS)
        # Inner frames get no page scripts, so no `ipc` object: only the
        # handlers themselves, which every frame can reach.
        self.assert_all_sent(self.in_frame("return " + handlers), MESSAGE_HANDLERS)
        self.assert_unharmed()

    def endpoint_case(self, function, dropped=0):
        for run in (self.in_page, self.in_frame):
            statuses = run("return await hostile.%s()" % function)
            self.assertNotIn("no answer", statuses, "every request gets an answer")
            self.assertEqual(statuses.count("dropped"), dropped, statuses)
            self.assertTrue([s for s in statuses if s != "rejected"],
                            "the endpoint answered some of them: %s" % statuses)
        self.assert_unharmed()

    def test_endpoint_header_names_with_garbage_values(self):
        self.endpoint_case("throughEndpointHeaders")

    def test_endpoint_garbage_bodies(self):
        # Two of the bodies parse, so their wrong invoke key drops them
        # unanswered; every other request is answered, and the program says
        # why it dropped each of the two.
        mismatches_before = self.app.stderr().count("invoke key mismatch")
        self.endpoint_case("throughEndpointBodies", dropped=2)
        self.assertEqual(self.app.stderr().count("invoke key mismatch") - mismatches_before, 4,
                         "one key-mismatch line per dropped request, from the page and the frame")

    def test_endpoint_garbage_paths(self):
        self.endpoint_case("throughEndpointPaths")

    def test_odd_paths_on_the_local_origin(self):
        for run in (self.in_page, self.in_frame):
            outcome = run("return await hostile.throughLocalOrigin()")
            self.assertNotIn("no answer", outcome["fetched"], "every request gets an answer")
            self.assertEqual(len(outcome["fetched"]), len(outcome["framed"]))
        self.assert_unharmed()


if __name__ == "__main__":
    unittest.main()
