"""A fleet build reads its till's shop settings from a root-owned file at
start: one it can trust names the till's printers and the till itself; one
another user owns, or that its group or anyone may write, or with a fault,
stops the start with one clear line and a journal entry; with no file the
settings compiled in stand."""
import json
import os
import shutil
import signal
import tempfile
import unittest

from harness import App, PosServer, program_path, test_reports, wait_for
from print_server import STATUS_FINE, Printer
from test_receipt_print import receipt_page

INVOKE = """try { return ['ok', await window.__KAVRU_INTERNALS__.invoke(%s)]; }
            catch (e) { return ['error', e]; }"""
AS_ROOT = hasattr(os, "geteuid") and os.geteuid() == 0


class TillFile:
    """A settings file in a folder of its own, both as root made them."""

    def __init__(self, test, text, mode=0o644, owner=0, folder_mode=0o755):
        self.folder = tempfile.mkdtemp(prefix="kavru-till-")
        test.addCleanup(shutil.rmtree, self.folder, True)
        os.chmod(self.folder, folder_mode)
        self.path = os.path.join(self.folder, "shop.conf")
        with open(self.path, "w") as f:
            f.write(text)
        os.chmod(self.path, mode)
        if owner != os.geteuid():
            os.chown(self.path, owner, -1)


def start(test, path, server):
    app = App(program=program_path("kavru-pos-e2e-fleet"),
              env={"KAVRU_E2E_TILL_SETTINGS": path}).start()
    test.addCleanup(app.cleanup)
    return app


def journal(app):
    return test_reports(app, "journal")


@unittest.skipUnless(AS_ROOT, "the till's settings are root's: the tests make them as root")
class TillSettingsFile(unittest.TestCase):
    def setUp(self):
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)
        self.server.route("/", receipt_page(3, "Till"))

    def test_a_file_only_root_could_write_names_the_till_and_its_printer(self):
        printer = Printer(status=STATUS_FINE)
        self.addCleanup(printer.close)
        till = TillFile(self, "[shop]\ntill=toshkent-07\n\n[printer receipt]\naddress=%s\n"
                        % printer.address())
        app = start(self, till.path, self.server)
        self.server.wait_beacon("loaded", timeout=30)
        info = self.server.eval(INVOKE % '"plugin:till|info"', app=app)
        self.assertEqual(info[0], "ok")
        self.assertEqual(info[1]["till"], "toshkent-07")
        self.assertEqual(self.server.eval(
            INVOKE % "'plugin:receipt|print_raw', new Uint8Array([0x41])", app=app), ["ok", None])
        self.assertEqual(printer.wait(1), [b"A"])
        entries = wait_for(lambda: journal(app))
        started = entries[0]
        self.assertEqual(started["KAVRU_EVENT"], "started")
        self.assertEqual(started["KAVRU_SETTINGS_SOURCE"], till.path)
        self.assertRegex(started["KAVRU_SETTINGS_SHA256"], "^[0-9a-f]{64}$")
        for entry in entries:
            self.assertEqual(entry.get("KAVRU_TILL"), "toshkent-07", entry)

    def assert_refused(self, till, reason):
        app = start(self, till.path, self.server)
        self.assertEqual(app.wait_exit(timeout=30), -signal.SIGABRT)
        lines = [line for line in app.stderr().splitlines() if reason in line]
        self.assertTrue(lines, app.stderr()[-2000:])
        refused = [entry for entry in journal(app) if entry.get("KAVRU_EVENT") == "start-refused"]
        self.assertEqual(len(refused), 1, journal(app))
        self.assertIn(reason, refused[0]["KAVRU_REASON"])
        self.assertFalse(any(entry.get("KAVRU_EVENT") == "started" for entry in journal(app)))
        # No window was opened and the POS page was never asked for.
        self.assertEqual(self.server.requests, [])

    def test_a_file_its_group_or_anyone_may_write_stops_the_start(self):
        text = "[printer receipt]\naddress=socket://127.0.0.1:9\n"
        for mode, reason in [(0o664, "is writable by its group"),
                             (0o646, "is writable by every user")]:
            with self.subTest(mode=oct(mode)):
                till = TillFile(self, text, mode=mode)
                self.assert_refused(till, till.path + " " + reason)

    def test_a_file_another_user_owns_stops_the_start(self):
        till = TillFile(self, "[printer receipt]\naddress=socket://127.0.0.1:9\n", owner=65534)
        self.assert_refused(till, till.path + " is owned by uid 65534, not by root")

    def test_a_folder_anyone_may_write_stops_the_start(self):
        till = TillFile(self, "[printer receipt]\naddress=socket://127.0.0.1:9\n",
                        folder_mode=0o777)
        self.assert_refused(till, till.folder + " is writable by its group")

    def test_a_fault_is_named_by_its_line_and_key(self):
        till = TillFile(self, "[printer receipt]\naddress=socket://127.0.0.1:9\nwidth-mm=90x\n")
        self.assert_refused(till, till.path + ": line 3, key width-mm in [printer receipt]: "
                            "a width in whole millimetres from 20 to 210, not \"90x\"")

    def test_without_a_file_the_settings_compiled_in_stand(self):
        app = start(self, "/nonexistent/kavru-e2e/shop.conf", self.server)
        self.server.wait_beacon("loaded", timeout=30)
        self.assertEqual(self.server.eval(
            INVOKE % "'plugin:receipt|print_raw', new Uint8Array([0x41])", app=app),
            ["error", "Command plugin:receipt|print_raw not allowed by ACL"])
        info = self.server.eval(INVOKE % '"plugin:till|info"', app=app)
        self.assertEqual(info[1]["till"], None)


if __name__ == "__main__":
    unittest.main()
