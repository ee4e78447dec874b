"""A fleet till whose program an update replaced under it restarts into the
new version only when that is safe: never while the page says a sale is
open, only after the keys and pointer were quiet, and it comes back on the
page it was on with the page's stored data. With the engine replaced, a web
process that ended is not started again from the new engine's files: the till
restarts at once instead.

The program under test is a copy of the fleet test program in a folder of
the test's own; an update is a new copy put in its place as a package manager
puts it (written beside it, then renamed over it), and the engine is a file of
the test's own that the program counts as one of the engine's."""
import json
import os
import shutil
import signal
import tempfile
import unittest

from harness import App, PosServer, program_path, test_reports, wait_for, xdotool
from shell_support import web_process_pids

INVOKE = "return await window.__KAVRU_INTERNALS__.invoke(%s);"
# The page of a sale: it says where it is each time it loads, and what it
# keeps in its website data.
SALE_PAGE = """<!doctype html><title>Sale</title>
<script src="/harness/remote.js"></script>
<script>
  fetch("/beacon/loaded", {method: "POST", body: JSON.stringify({
    href: location.href, cart: localStorage.getItem("cart")})});
</script><p>Sale</p>"""
# Seconds: a quiet minute after the sale, the quiet window's five minutes,
# and the time no further file may change, all shortened for the test.
AFTER_SALE, IN_WINDOW, SETTLED = 3, 600, 1


def replace_file(path, source):
    """Puts a copy of `source` in place of `path` as a package manager does:
    the running program keeps its file, and the path leads to a new one."""
    fresh = path + ".dpkg-new"
    shutil.copy2(source, fresh)
    os.rename(fresh, path)


def journal(app, event=None):
    return [entry for entry in test_reports(app, "journal")
            if event is None or entry.get("KAVRU_EVENT") == event]


def checks(app):
    return test_reports(app, "update-check")


class UpdateRestart(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kavru-update-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.program = os.path.join(self.folder, "kavru-pos")
        shutil.copy2(program_path("kavru-pos-e2e-fleet"), self.program)
        self.engine = os.path.join(self.folder, "libengine.so")
        with open(self.engine, "w") as f:
            f.write("engine 1\n")
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)
        self.server.route("/", SALE_PAGE)
        self.server.route("/sale/42", SALE_PAGE)
        self.app = App(program=self.program, test_program=True, env={
            "KAVRU_E2E_UPDATE_PAUSES": "%d,%d,%d" % (AFTER_SALE, IN_WINDOW, SETTLED),
            "KAVRU_E2E_ENGINE_STAND_IN": self.engine}).start()
        self.addCleanup(self.app.cleanup)
        self.server.wait_beacon("loaded", timeout=30)
        # The cashier is on a sale's page, whose cart the page keeps.
        self.server.navigate("/sale/42", app=self.app)
        loaded = self.server.wait_beacon("loaded", timeout=30)
        self.assertTrue(loaded["href"].endswith("/sale/42"), loaded)
        self.server.eval("localStorage.setItem('cart', 'non 2, choy 1'); return 1", app=self.app)
        self.pid = self.app.proc.pid

    def until(self, predicate, what):
        """What `predicate` gives once it gives something; fails the test
        when it gives nothing within the wait."""
        found = wait_for(predicate, timeout=30)
        self.assertTrue(found, "no %s" % what)
        return found

    def say_sale_open(self, open_):
        self.assertIsNone(self.server.eval(
            INVOKE % "'plugin:till|sale_open', {open: %s}" % ("true" if open_ else "false"),
            app=self.app))

    def started(self):
        return journal(self.app, "started")

    def test_an_open_sale_holds_the_restart_and_the_till_comes_back_on_its_page(self):
        self.say_sale_open(True)
        replace_file(self.program, program_path("kavru-pos-e2e-fleet"))
        noticed = self.until(lambda: journal(self.app, "update-noticed"), "update noticed")
        self.assertIn(self.program, noticed[0]["KAVRU_REPLACED"])

        # Settled and quiet long past the pause, but the sale is open.
        def held_long():
            return [c for c in checks(self.app) if c["sale_open"] is True
                    and c["since_replaced"] >= SETTLED and c["since_input"] >= AFTER_SALE + 2]
        self.until(held_long, "check held back by the open sale")
        self.assertFalse(any(c["restart"] for c in checks(self.app)))
        self.assertEqual(journal(self.app, "update-restart"), [])
        self.assertEqual(len(self.started()), 1)

        # The sale ends; someone is still at the keys, which holds it back.
        self.say_sale_open(False)
        xdotool("key", "shift")
        self.until(lambda: [c for c in checks(self.app)
                            if c["sale_open"] is False and c["since_input"] == 0],
                   "check that saw the key")

        restarted = self.until(lambda: journal(self.app, "update-restart"), "update restart")
        self.assertIn("no sale is open", restarted[0]["KAVRU_REASON"])
        for check in checks(self.app):
            if check["restart"]:
                self.assertFalse(check["sale_open"], check)
                self.assertGreaterEqual(check["since_input"], AFTER_SALE, check)

        # The same process (the unit sees no end), now the new program,
        # back on the sale's page with the page's data.
        loaded = self.server.wait_beacon("loaded", timeout=30)
        self.assertTrue(loaded["href"].endswith("/sale/42"), loaded)
        self.assertEqual(loaded["cart"], "non 2, choy 1")
        self.assertIsNone(self.app.proc.poll())
        self.assertEqual(self.app.proc.pid, self.pid)
        started = self.until(lambda: self.started()[1:], "start of the new version")[0]
        self.assertEqual(started["KAVRU_UPDATED_FROM"], self.started()[0]["KAVRU_VERSION"])
        self.assertEqual(len(journal(self.app, "started-after-update")), 1)
        # A restart is an ordinary end of the old run, not an abnormal one.
        self.assertEqual(journal(self.app, "started-after-abnormal-end"), [])
        self.assertEqual(journal(self.app, "update-restart-failed"), [])

    def test_with_the_engine_replaced_an_ended_web_process_restarts_the_till(self):
        self.say_sale_open(True)
        replace_file(self.engine, self.engine)  # the same bytes in a new file
        self.until(lambda: journal(self.app, "update-noticed"), "update noticed")
        for pid in web_process_pids(self.pid):
            os.kill(pid, signal.SIGKILL)
        restarted = self.until(lambda: journal(self.app, "update-restart"), "update restart")
        self.assertIn("web process ended", restarted[0]["KAVRU_REASON"])
        loaded = self.server.wait_beacon("loaded", timeout=30)
        self.assertTrue(loaded["href"].endswith("/sale/42"), loaded)
        self.assertEqual(loaded["cart"], "non 2, choy 1")
        # Restarted, never reloaded from the replaced engine nor shown the
        # crash page.
        self.assertEqual(journal(self.app, "crash-page-shown"), [])
        self.until(lambda: self.started()[1:], "start of the new version")

    def test_with_the_engine_replaced_a_page_of_another_origin_restarts_the_till(self):
        replace_file(self.engine, self.engine)
        self.until(lambda: journal(self.app, "update-noticed"), "update noticed")
        other = "http://localhost:%d/" % self.server.port
        self.server.navigate(other, app=self.app)
        restarted = self.until(lambda: journal(self.app, "update-restart"), "update restart")
        self.assertIn("another origin", restarted[0]["KAVRU_REASON"])
        # Not the POS application's page: the till starts on its own.
        loaded = self.server.wait_beacon("loaded", timeout=30)
        self.assertEqual(loaded["href"], "http://127.0.0.1:%d/" % self.server.port)

    def test_with_the_engine_replaced_a_frame_of_another_origin_is_no_restart(self):
        self.say_sale_open(True)
        replace_file(self.engine, self.engine)
        self.until(lambda: journal(self.app, "update-noticed"), "update noticed")
        # A payment provider's frame: it shares the page's web process.
        self.server.route("/frame", "<p>frame</p>")
        self.assertEqual(self.server.eval(
            "const f = document.createElement('iframe'); f.src = %s;"
            "document.body.append(f); await new Promise(r => f.onload = r); return 1"
            % json.dumps("http://localhost:%d/frame" % self.server.port), app=self.app), 1)
        self.assertEqual(self.server.eval("return location.pathname", app=self.app), "/sale/42")
        self.assertEqual(journal(self.app, "update-restart"), [])

    def test_a_new_version_that_cannot_start_keeps_the_old_one_running(self):
        self.say_sale_open(False)
        os.rename(self.program, self.program + ".gone")
        # The path leads nowhere: replaced, but nothing to restart into.
        self.until(lambda: journal(self.app, "update-noticed"), "update noticed")
        failed = self.until(lambda: journal(self.app, "update-restart-failed"),
                            "failed restart")
        self.assertIn(self.program, failed[0]["KAVRU_REASON"])
        self.assertEqual(journal(self.app, "update-restart"), [])
        self.assertEqual(self.server.eval("return 7", app=self.app), 7)
        self.assertIsNone(self.app.proc.poll())


if __name__ == "__main__":
    unittest.main()
