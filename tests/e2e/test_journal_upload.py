"""A chain reads every till's journal on its own server: a fleet till's
entries, in the user's journal file where journald keeps a user unit's, go
through the journal upload to the chain's journal remote and arrive with the
till's name, their event and message id; the README's query on the server
lists the till's last start, its version and its failures."""
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import BUILD_DIR, App, PosServer, program_path, test_reports, wait_for
from journal_remote import (JournalRemote, journalctl, make_certificates, now_usec, tools_missing,
                            write_journal_file)
from print_server import Printer
from test_fleet_settings import AS_ROOT, INVOKE, TillFile
from test_receipt_print import receipt_page

# Each drop-in the package carries: where a chain puts it, its section and
# the keys it may set (journal-upload.conf(5), journal-remote.conf(5),
# journald.conf(5)).
DROP_INS = [
    ("50-kavru-pos-upload.conf", "systemd/journal-upload.conf", "Upload",
     {"URL", "ServerKeyFile", "ServerCertificateFile", "TrustedCertificateFile",
      "NetworkTimeoutSec"}),
    # Debian's journal remote checks no client's certificate, whatever it is
    # told to trust: the example names no authority that would seem to.
    ("50-kavru-pos-remote.conf", "systemd/journal-remote.conf", "Remote",
     {"Seal", "SplitMode", "ServerKeyFile", "ServerCertificateFile", "MaxUse", "KeepFree",
      "MaxFileSize", "MaxFiles"}),
    ("50-kavru-pos-journald.conf", "systemd/journald.conf", "Journal", {"Storage"}),
]
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
SERVER_FOLDER = "/var/log/journal/remote"
TILL = "toshkent-07"


def install_examples(root):
    """The drop-ins as the package installs them, under `root`."""
    subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", root + "/usr", "--component",
                    "journal_examples"], capture_output=True, check=True, timeout=60)
    return os.path.join(root, "usr/share/doc/kavru-pos/examples/journal")


def etc_systemd(folder, config, *drop_ins):
    """A folder standing for /etc/systemd with `drop_ins` ((name, text)) in
    config.d/."""
    os.makedirs(os.path.join(folder, config + ".d"))
    for name, text in drop_ins:
        with open(os.path.join(folder, config + ".d", name), "w") as f:
            f.write(text)
    return folder


def read(path):
    with open(path) as f:
        return f.read()


def readme_query():
    """The README's command that lists every till, run on the server."""
    with open(README) as f:
        text = f.read()
    blocks = re.findall(r"```sh\n(.*?)```", text, re.S)
    start = "journalctl -D %s -t kavru-pos -o json" % SERVER_FOLDER
    found = [block for block in blocks if block.startswith(start)]
    assert len(found) == 1, "the README names no one query of the chain's journal server"
    return found[0]


@unittest.skipUnless(AS_ROOT, "the till's settings are root's: the tests make them as root")
@unittest.skipIf(tools_missing(), "systemd-journal-remote and jq are needed: scripts/deps.sh")
class ChainJournalServer(unittest.TestCase):
    def setUp(self):
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)
        self.server.route("/", receipt_page(3, "Till"))
        self.folder = tempfile.mkdtemp(prefix="kavru-journal-remote-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        # As journald keeps a till whose storage is persistent: the user
        # unit's entries in a journal file of that user's.
        self.till_journal = os.path.join(self.folder, "till")
        self.remote_journal = os.path.join(self.folder, "remote")
        os.mkdir(self.till_journal)
        os.mkdir(self.remote_journal)

    def run_till(self):
        """The till's entries of one start and a print its printer refused."""
        printer = Printer(mode="refuse")
        self.addCleanup(printer.close)
        till = TillFile(self, "[shop]\ntill=%s\n\n[printer receipt]\naddress=%s\n"
                        % (TILL, printer.address()))
        app = App(program=program_path("kavru-pos-e2e-fleet"),
                  env={"KAVRU_E2E_TILL_SETTINGS": till.path}).start()
        self.addCleanup(app.cleanup)
        self.server.wait_beacon("loaded", timeout=30)
        outcome = self.server.eval(
            INVOKE % "'plugin:receipt|print_raw', new Uint8Array([0x41])", app=app)
        self.assertEqual(outcome[0], "error")

        def once_failed():
            entries = test_reports(app, "journal")
            return any(e.get("KAVRU_EVENT") == "print-failed" for e in entries) and entries
        entries = wait_for(once_failed, timeout=30)
        app.cleanup()
        self.assertEqual([e["KAVRU_EVENT"] for e in entries], ["started", "print-failed"])
        return entries

    def arrived(self):
        out = journalctl("--directory=" + self.remote_journal, "-t", "kavru-pos", "-o", "json")
        return [json.loads(line) for line in out.splitlines()]

    def wait_arrived(self, remote, sent):
        """The entries on the server once all `sent` are, each as it was sent."""
        received = wait_for(lambda: len(self.arrived()) == len(sent) and self.arrived(),
                            timeout=30)
        if not received:
            self.fail("the server has %r; it said %s" % (self.arrived(), remote.stop()))
        for want, got in zip(sent, received):
            for field in ("KAVRU_TILL", "KAVRU_EVENT", "MESSAGE_ID", "MESSAGE", "PRIORITY"):
                self.assertEqual(got.get(field), want[field], (field, got))
        return received

    def test_over_https_a_till_sends_to_a_server_its_chain_signed_and_no_other(self):
        sent = self.run_till()
        write_journal_file(os.path.join(self.till_journal, "user-1000.journal"), sent, now_usec())
        tls = os.path.join(self.folder, "tls")
        os.mkdir(tls)
        certs = make_certificates(tls)
        remote = JournalRemote(self.remote_journal, certs["server.key"],
                               certs["server.crt"]).start()
        self.addCleanup(remote.stop)
        till = ["--key=" + certs["till.key"], "--cert=" + certs["till.crt"]]
        refused = remote.upload(self.till_journal, *till, "--trust=" + certs["other-ca"])
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("SSL certificate problem", refused.stderr)
        self.assertEqual(self.arrived(), [])
        upload = remote.upload(self.till_journal, *till, "--trust=" + certs["ca"])
        self.assertEqual(upload.returncode, 0, upload.stderr)
        self.wait_arrived(remote, sent)

    def test_the_daemons_take_the_packages_drop_ins_as_a_chain_fills_them_in(self):
        sent = self.run_till()
        write_journal_file(os.path.join(self.till_journal, "user-1000.journal"), sent, now_usec())
        os.mkdir(os.path.join(self.folder, "tls"))
        certs = make_certificates(os.path.join(self.folder, "tls"))
        examples = install_examples(os.path.join(self.folder, "package"))
        # Each side: the package's drop-in as it is, and the chain's filling in
        # of its paths after it (here, the test's own).
        server = etc_systemd(
            os.path.join(self.folder, "server"), "journal-remote.conf",
            ("50-kavru-pos-remote.conf", read(os.path.join(examples, "50-kavru-pos-remote.conf"))),
            ("60-chain.conf", "[Remote]\nServerKeyFile=%s\nServerCertificateFile=%s\n"
             % (certs["server.key"], certs["server.crt"])))
        remote = JournalRemote(self.remote_journal, etc_systemd=server).start()
        self.addCleanup(remote.stop)
        till = etc_systemd(
            os.path.join(self.folder, "till-etc"), "journal-upload.conf",
            ("50-kavru-pos-upload.conf", read(os.path.join(examples, "50-kavru-pos-upload.conf"))),
            ("60-chain.conf", "[Upload]\nURL=%s\nServerKeyFile=%s\nServerCertificateFile=%s\n"
             "TrustedCertificateFile=%s\n" % (remote.url, certs["till.key"], certs["till.crt"],
                                              certs["ca"])))
        upload = remote.upload(self.till_journal, etc_systemd=till)
        self.assertEqual(upload.returncode, 0, upload.stderr)
        self.wait_arrived(remote, sent)
        # The server keeps a file per address the tills send from.
        self.assertEqual(os.listdir(self.remote_journal), ["remote-127.0.0.1.journal"])
        said = remote.stop()
        for daemon, text in (("upload", upload.stderr), ("remote", said)):
            for complaint in ("Unknown", "Failed to parse", "not available"):
                self.assertNotIn(complaint, text, daemon)

    def test_debians_journal_remote_takes_a_till_its_chain_never_signed(self):
        """Why the README has only the chain's network reach the server: it
        checks no till's certificate, even told which authority to trust."""
        sent = [{"MESSAGE": "Kavru POS 0.1.0 started", "MESSAGE_ID": "0" * 32, "PRIORITY": "5",
                 "SYSLOG_IDENTIFIER": "kavru-pos", "KAVRU_EVENT": "started", "KAVRU_TILL": TILL}]
        write_journal_file(os.path.join(self.till_journal, "user-1000.journal"), sent, now_usec())
        os.mkdir(os.path.join(self.folder, "tls"))
        certs = make_certificates(os.path.join(self.folder, "tls"))
        server = etc_systemd(
            os.path.join(self.folder, "server"), "journal-remote.conf",
            ("60-chain.conf", "[Remote]\nServerKeyFile=%s\nServerCertificateFile=%s\n"
             "TrustedCertificateFile=%s\n" % (certs["server.key"], certs["server.crt"],
                                              certs["ca"])))
        remote = JournalRemote(self.remote_journal, etc_systemd=server).start()
        self.addCleanup(remote.stop)
        # A certificate no authority signed but its own.
        upload = remote.upload(self.till_journal, "--key=" + os.path.join(self.folder, "tls",
                                                                          "other-ca.key"),
                               "--cert=" + certs["other-ca"], "--trust=" + certs["ca"])
        self.assertEqual(upload.returncode, 0, upload.stderr)
        self.wait_arrived(remote, sent)
        self.assertIn("Certificate checking disabled", remote.stop())

    def test_a_tills_entries_reach_the_chains_server_with_its_name(self):
        sent = self.run_till()
        first = now_usec()
        write_journal_file(os.path.join(self.till_journal, "user-1000.journal"), sent, first)
        remote = JournalRemote(self.remote_journal).start()
        self.addCleanup(remote.stop)
        upload = remote.upload(self.till_journal)
        self.assertEqual(upload.returncode, 0, upload.stderr)
        received = self.wait_arrived(remote, sent)
        self.assertEqual(received[0]["KAVRU_VERSION"], "0.1.0")
        self.assertEqual(received[0]["KAVRU_SETTINGS_SHA256"], sent[0]["KAVRU_SETTINGS_SHA256"])
        # The field match support uses to tell the tills apart.
        self.assertEqual(journalctl("--directory=" + self.remote_journal, "-F", "KAVRU_TILL")
                         .split(), [TILL])

        query = readme_query().replace(SERVER_FOLDER, self.remote_journal)
        listed = subprocess.run(["sh", "-c", query], capture_output=True, text=True, timeout=30)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        started = subprocess.run(["date", "-u", "-d", "@%d" % (first // 1000000),
                                  "+%Y-%m-%dT%H:%M:%SZ"], capture_output=True, text=True,
                                 check=True).stdout.strip()
        self.assertEqual(listed.stdout.splitlines(),
                         ["\t".join([TILL, started, "0.1.0", "1",
                                     "print-failed: " + sent[1]["MESSAGE"]])])


class DropIns(unittest.TestCase):
    """The drop-ins the package carries for a chain, installed as the package
    installs them and put where a chain puts them."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kavru-drop-ins-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.examples = install_examples(self.root)

    def test_each_is_read_as_its_daemons_drop_in_and_names_paths_never_keys(self):
        self.assertEqual(sorted(os.listdir(self.examples)), sorted(d[0] for d in DROP_INS))
        for name, config, section, keys in DROP_INS:
            with self.subTest(name=name):
                folder = os.path.join(self.root, "etc", config + ".d")
                os.makedirs(folder)
                shutil.copy(os.path.join(self.examples, name), folder)
                shown = subprocess.run(["systemd-analyze", "cat-config", "--root=" + self.root,
                                        config], capture_output=True, text=True, check=True,
                                       timeout=30).stdout
                self.assertIn("# %s/%s\n" % (folder, name), shown)
                lines = [line for line in shown.splitlines()
                         if line.strip() and not line.startswith(("#", ";"))]
                self.assertEqual(lines[0], "[%s]" % section)
                settings = dict(line.split("=", 1) for line in lines[1:])
                self.assertLessEqual(set(settings), keys)
                for key, value in settings.items():
                    if key.endswith("File"):
                        self.assertRegex(value, r"^/etc/kavru-pos/journal/[a-z-]+\.(key|crt)$")
                self.assertNotIn("BEGIN", shown)
        with open(os.path.join(self.examples, "50-kavru-pos-journald.conf")) as f:
            self.assertIn("\nStorage=persistent\n", f.read())


if __name__ == "__main__":
    unittest.main()
