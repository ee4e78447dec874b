"""A chain's journal server on loopback, and a till's journal file made from
the entries a test program reports, as journald would have kept them."""
import os
import shutil
import socket
import subprocess
import time

SYSTEMD = "/lib/systemd"
REMOTE = os.path.join(SYSTEMD, "systemd-journal-remote")
UPLOAD = os.path.join(SYSTEMD, "systemd-journal-upload")
TOOLS = [REMOTE, UPLOAD, shutil.which("journalctl") or "journalctl", shutil.which("jq") or "jq"]
# The listening socket is the server's by socket activation: it is bound
# before the server starts, so no other program can take its port first.
ACTIVATE = ('[ "$KAVRU_LISTEN_FD" = 3 ] || exec 3<&"$KAVRU_LISTEN_FD" {KAVRU_LISTEN_FD}<&-; '
            'LISTEN_PID=$$ LISTEN_FDS=1 exec "$@"')


def tools_missing():
    return [tool for tool in TOOLS if not os.access(tool, os.X_OK)]


def export_format(entries, first_usec):
    """The journal export format of `entries` (dicts of field to text), one
    microsecond apart from `first_usec` in the order given: the test
    programs report an entry's fields, not when journald received it."""
    out = bytearray()
    for n, entry in enumerate(entries):
        fields = dict(entry, __REALTIME_TIMESTAMP=str(first_usec + n))
        for name, value in fields.items():
            data = value.encode("utf-8", "surrogateescape")
            if b"\n" in data:
                out += name.encode() + b"\n" + len(data).to_bytes(8, "little") + data + b"\n"
            else:
                out += name.encode() + b"=" + data + b"\n"
        out += b"\n"
    return bytes(out)


def write_journal_file(path, entries, first_usec):
    """A journal file holding `entries`, as journald writes a user's."""
    subprocess.run([REMOTE, "--output=" + path, "-"], input=export_format(entries, first_usec),
                   capture_output=True, check=True, timeout=30)


def journalctl(*args):
    return subprocess.run(["journalctl", *args], capture_output=True, text=True, check=True,
                          timeout=30).stdout


def make_certificates(folder):
    """A chain's certificate authority, the server's key and certificate for
    127.0.0.1 and a till's, signed by it; and another authority that signed
    neither. Their paths by name: ca, other-ca, server.key, server.crt,
    till.key, till.crt."""
    paths = {}

    def openssl(*args):
        subprocess.run(["openssl", *args], capture_output=True, check=True, timeout=60)

    for ca in ("ca", "other-ca"):
        paths[ca] = os.path.join(folder, ca + ".crt")
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                "/CN=kavru-test-" + ca, "-keyout", os.path.join(folder, ca + ".key"),
                "-out", paths[ca])
    extensions = os.path.join(folder, "server.ext")
    with open(extensions, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\n")
    for name in ("server", "till"):
        key, cert, request = (os.path.join(folder, name + end) for end in (".key", ".crt", ".csr"))
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name, "-keyout", key,
                "-out", request)
        openssl("x509", "-req", "-in", request, "-CA", paths["ca"], "-CAkey",
                os.path.join(folder, "ca.key"), "-CAcreateserial", "-days", "2", "-out", cert,
                *(["-extfile", extensions] if name == "server" else []))
        paths[name + ".key"], paths[name + ".crt"] = key, cert
    return paths


def with_etc_systemd(folder, argv):
    """`argv` run seeing `folder` as /etc/systemd, in a mount namespace of its
    own, so that the daemons read the drop-ins a test put there and the
    machine's own settings are neither read nor touched. The same process
    throughout, as socket activation wants."""
    if folder is None:
        return argv
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount --bind "$0" /etc/systemd && exec "$@"', folder, *argv]


class JournalRemote:
    """systemd-journal-remote taking uploads on loopback, over plain HTTP into
    one journal file in a folder of its own; or over HTTPS, with `key` and
    `cert`, or with the settings of the drop-ins in `etc_systemd` (see
    with_etc_systemd) into that folder, as a chain's server does."""

    def __init__(self, folder, key=None, cert=None, etc_systemd=None):
        self.folder = folder
        self.etc_systemd = etc_systemd
        self.tls = ["--key=" + key, "--cert=" + cert] if key else []
        self.https = bool(key) or etc_systemd is not None
        self.proc = None
        self.port = None

    def start(self):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            listener.bind(("127.0.0.1", 0))
            listener.listen()
            self.port = listener.getsockname()[1]
            fd = listener.fileno()
            if self.etc_systemd is None:
                output = ["--output=" + os.path.join(self.folder, "chain.journal"),
                          "--split-mode=none"]
            else:
                output = ["--output=" + self.folder + "/"]
            self.proc = subprocess.Popen(
                with_etc_systemd(self.etc_systemd, [
                    "bash", "-c", ACTIVATE, "bash", REMOTE,
                    "--listen-https=-3" if self.https else "--listen-http=-3", *self.tls,
                    *output]),
                pass_fds=[fd], env=dict(os.environ, KAVRU_LISTEN_FD=str(fd)),
                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        finally:
            listener.close()
        return self

    @property
    def url(self):
        return "%s://127.0.0.1:%d" % ("https" if self.https else "http", self.port)

    def upload(self, folder, *tls, etc_systemd=None):
        """Sends every journal file in `folder` as a till's upload does (with
        `tls`: its --key, --cert and --trust options; with `etc_systemd`: the
        URL and all from the drop-ins there), and ends once all are sent."""
        url = [] if etc_systemd else ["--url=" + self.url]
        return subprocess.run(
            with_etc_systemd(etc_systemd, [UPLOAD, *url, *tls, "--follow=no",
                                           "--directory=" + folder]),
            capture_output=True, text=True, timeout=60)

    def stop(self):
        """Ends the server; what it said on stderr."""
        if self.proc is None:
            return ""
        if self.proc.poll() is None:
            self.proc.terminate()
        try:
            _, err = self.proc.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            _, err = self.proc.communicate()
        self.proc = None
        return err.decode(errors="replace")


def now_usec():
    return time.time_ns() // 1000
