"""What a shop build tells support: its journal entries, read where a till
without the systemd journal has them, as text on stderr. Each names what
happened in our own words, never the page's content."""
import os
import re
import shutil
import signal
import socket
import tempfile
import unittest

from harness import NO_SESSION_BUS, App, PosServer, program_path, test_reports
from shell_support import wait_for, web_process_pids

KIOSK = program_path("kavru-pos-e2e-kiosk")
RECEIPT = program_path("kavru-pos-e2e-receipt")
# GLib's text form of a structured entry: domain, level, time, message.
ENTRY = re.compile(r"^(?:\(.*?\): )?kavru-pos-(Message|WARNING)(?: \*\*)?: [\d:.]+: (.*)$")
SECRET = "card-4111111111111111"
PAGE = """<!doctype html><title>%s</title><p>%s</p>
<script src="/harness/remote.js"></script>
<script>fetch("/beacon/loaded", {method: "POST", body: JSON.stringify({href: location.href})});</script>
""" % (SECRET, SECRET)
HANGING = """<!doctype html><title>%s</title>
<script>
  fetch("/beacon/loaded", {method: "POST", body: JSON.stringify({href: location.href})})
    .then(() => setTimeout(() => { for (;;) {} }, 300));
</script>""" % SECRET


def entries(app):
    """(level, message) of each journal entry on the program's stderr."""
    found = []
    for line in app.stderr().splitlines():
        match = ENTRY.match(line.strip())
        if match:
            found.append((match.group(1), match.group(2)))
    return found


def messages(app):
    return [message for _, message in entries(app)]


def journal_fields(app):
    """Every field of each journal entry, as the test programs report them
    (GLib's text form on stderr shows the message alone)."""
    return test_reports(app, "journal")


class KioskJournal(unittest.TestCase):
    def setUp(self):
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)
        self.server.route("/", PAGE)
        self.server.route("/hang", HANGING)
        self.home = tempfile.mkdtemp(prefix="kavru-journal-")
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)

    def start(self):
        app = App(program=KIOSK, home=self.home, env=NO_SESSION_BUS).start()
        self.addCleanup(app.cleanup)
        self.server.wait_beacon("loaded", timeout=30)
        return app

    def wait_message(self, app, pattern, timeout=30):
        found = wait_for(lambda: [m for m in messages(app) if re.search(pattern, m)],
                         timeout=timeout)
        self.assertTrue(found, "no entry like %r in %r" % (pattern, entries(app)))
        return found

    def test_start_crash_hang_and_an_abnormal_end(self):
        app = self.start()
        self.assertEqual(entries(app)[0],
                         ("Message", "Kavru POS 0.1.0 started (KAVRU_POS_URL=%s/, KAVRU_KIOSK=ON)"
                          % self.server.origin))
        # The page's web process killed: an entry, and the page comes back.
        for pid in wait_for(lambda: web_process_pids(app.proc.pid)):
            os.kill(pid, signal.SIGKILL)
        self.wait_message(app, r"^The page's web process ended \(crashed\)$")
        self.server.wait_beacon("loaded", timeout=30)
        # A page that hangs: the question, and its entry.
        self.server.navigate("/hang")
        self.server.wait_beacon("loaded", timeout=30)
        self.wait_message(app, r"^The page stopped responding: the question to wait or reload "
                               r"is shown$")
        self.assertIn(("WARNING", "The page stopped responding: the question to wait or reload "
                                  "is shown"), entries(app))
        # Killed: the next start says the run before did not end normally.
        app.signal(signal.SIGKILL)
        app.wait_exit()
        again = self.start()
        self.wait_message(again, r"^Kavru POS started again: its previous run did not end "
                                 r"normally$")
        # Ended normally: the next start says nothing of the kind.
        again.signal(signal.SIGTERM)
        self.assertEqual(again.wait_exit(timeout=30), 0)
        third = self.start()
        self.wait_message(third, r"^Kavru POS 0\.1\.0 started")
        self.assertFalse([m for m in messages(third) if "started again" in m], entries(third))
        for run in (app, again, third):
            self.assertNotIn(SECRET, run.stderr())


class ReceiptJournal(unittest.TestCase):
    def test_a_failed_print_and_drawer_name_the_printer_and_the_reason(self):
        # Nothing listens on the printer's port.
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        printer = "socket://127.0.0.1:%d" % port
        server = PosServer().start()
        self.addCleanup(server.stop)
        app = App(program=RECEIPT, env={"KAVRU_E2E_RECEIPT_PRINTER": printer}).start()
        self.addCleanup(app.cleanup)
        server.wait_beacon("loaded", timeout=30)
        outcomes = server.eval("""
            const internals = window.__KAVRU_INTERNALS__;
            const outcome = (p) => p.then(() => 'ok', (e) => String(e));
            return [await outcome(internals.invoke('plugin:receipt|print_raw',
                                                   new Uint8Array([0x41]))),
                    await outcome(internals.invoke('plugin:receipt|open_drawer')),
                    await outcome(window.print())];""", timeout=90, app=app)
        self.assertNotIn("ok", outcomes)
        raw, drawer, page = outcomes
        where = "127.0.0.1:%d" % port
        found = wait_for(lambda: len(entries(app)) >= 4 and entries(app))
        self.assertEqual(found[0][1], "Kavru POS 0.1.0 started (KAVRU_POS_URL=%s/, KAVRU_KIOSK=OFF, "
                                      "KAVRU_RECEIPT_PRINTER=%s, KAVRU_RECEIPT_WIDTH_MM=80)"
                         % (server.origin, printer))
        self.assertEqual(found[1:], [
            ("WARNING", "A receipt (raw) was not printed on %s: %s" % (where, raw)),
            ("WARNING", "The cash drawer on %s did not open: %s" % (where, drawer)),
            ("WARNING", "A receipt (page) was not printed on %s: %s" % (where, page)),
        ])


class CustomerDisplayBuild(unittest.TestCase):
    def test_the_start_names_the_customer_page(self):
        # One monitor (Xvfb): no second window, the journal all the same.
        server = PosServer().start()
        self.addCleanup(server.stop)
        app = App(program=program_path("kavru-pos-e2e-customer"),
                  env={"KAVRU_E2E_CUSTOMER_DISPLAY": "/customer/display.html"}).start()
        self.addCleanup(app.cleanup)
        server.wait_beacon("loaded", timeout=30)
        found = wait_for(lambda: entries(app))
        self.assertEqual(found[0][1], "Kavru POS 0.1.0 started (KAVRU_POS_URL=%s/, KAVRU_KIOSK=OFF, "
                                      "KAVRU_CUSTOMER_DISPLAY=/customer/display.html)"
                         % server.origin)


class AddressesWithASecret(unittest.TestCase):
    def test_the_start_names_origin_and_path_only(self):
        # A shop may put a token in the POS address or the customer page's
        # path; the journal, read by support, names neither query.
        server = PosServer().start()
        self.addCleanup(server.stop)
        app = App(program=program_path("kavru-pos-e2e-customer"),
                  env={"KAVRU_E2E_POS_PATH": "/?token=secret#secret",
                       "KAVRU_E2E_CUSTOMER_DISPLAY": "/customer/display.html?token=secret",
                       "KAVRU_E2E_RECEIPT_PRINTER": "receipts"}).start()
        self.addCleanup(app.cleanup)
        loaded = server.wait_beacon("loaded", timeout=30)
        # The page itself was given the whole address.
        self.assertIn("token=secret", loaded["href"])
        found = wait_for(lambda: journal_fields(app))
        started = found[0]
        self.assertEqual(started["KAVRU_EVENT"], "started")
        self.assertEqual(started["KAVRU_POS_URL"], server.origin + "/")
        self.assertEqual(started["KAVRU_CUSTOMER_DISPLAY"], "/customer/display.html")
        self.assertEqual(started["MESSAGE"],
                         "Kavru POS 0.1.0 started (KAVRU_POS_URL=%s/, KAVRU_KIOSK=OFF, "
                         "KAVRU_RECEIPT_PRINTER=receipts, KAVRU_RECEIPT_WIDTH_MM=80, "
                         "KAVRU_CUSTOMER_DISPLAY=/customer/display.html)" % server.origin)
        for entry in found:
            for name, value in entry.items():
                self.assertNotIn("secret", value, "%s=%r in %r" % (name, value, entry))
        # The text form shows the same message.
        self.assertEqual(messages(app)[0], started["MESSAGE"])


class DefaultBuild(unittest.TestCase):
    def test_keeps_no_journal(self):
        server = PosServer().start()
        self.addCleanup(server.stop)
        app = App().start()
        self.addCleanup(app.cleanup)
        server.wait_beacon("loaded", timeout=30)
        for pid in wait_for(lambda: web_process_pids(app.proc.pid)):
            os.kill(pid, signal.SIGKILL)
        server.wait_beacon("loaded", timeout=30)
        self.assertEqual(entries(app), [])


if __name__ == "__main__":
    unittest.main()
