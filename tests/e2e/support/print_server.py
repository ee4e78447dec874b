"""A print server of the test's own, and loopback printers.

`PrintServer` runs a real cupsd for one test run only: its configuration,
spool, cache, state and log folders in a temporary folder, listening on a
Unix socket there and nowhere else. Programs reach it through CUPS_SERVER
(`env()`). Its queues print to `Printer`s: loopback TCP listeners standing
in for port-9100 receipt printers, which keep every byte they receive (a
raw queue with a file: device completes its jobs without writing them). A
queue is raw (no driver) or has a driver whose printer takes PDF as it is.

`DevicePrinter` stands in for a USB receipt printer's device file: a
pseudo-terminal in raw mode whose path the program opens, writes to and
reads status answers from."""
import os
import termios
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import tty

CUPSD = "/usr/sbin/cupsd"

CUPSD_CONF = """Listen {dir}/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
MaxJobs 0
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
"""

# cupsd starts as whoever runs the tests and runs its backends as User and
# Group; root runs them as lp, which may read the spool cupsd writes.
CUPS_FILES_CONF = """ServerRoot {dir}/root
RequestRoot {dir}/spool
TempDir {dir}/tmp
CacheDir {dir}/cache
StateDir {dir}/state
AccessLog {dir}/log/access_log
ErrorLog {dir}/log/error_log
PageLog {dir}/log/page_log
User {user}
Group {group}
Sandboxing Relaxed
"""


# The three real-time status queries a program sends before a job, in the
# order it sends them (printer, offline cause, paper sensor).
STATUS_QUERIES = b"\x10\x04\x01\x10\x04\x02\x10\x04\x04"
# Answers to them: every answer has bits 1 and 4 set.
STATUS_FINE = b"\x12\x12\x12"
STATUS_PAPER_OUT = b"\x12\x32\x72"  # paper end stopped printing; sensor: paper out
STATUS_PAPER_NEAR_END = b"\x12\x12\x1e"
STATUS_COVER_OPEN = b"\x1a\x16\x12"  # offline, because the cover is open
STATUS_DRAWER_OPEN = b"\x16\x12\x12"

# The cash drawer's pulse on pin 2 and pin 5: ESC p, which a printer runs in
# turn with what it prints, and DLE DC4's real-time pulse, which it runs at
# once, even when stopped by its paper or its cover.
PULSE_PIN2 = b"\x1bp\x00\x19\xfa"
PULSE_PIN5 = b"\x1bp\x01\x19\xfa"
REALTIME_PULSE_PIN2 = b"\x10\x14\x01\x00\x01"
REALTIME_PULSE_PIN5 = b"\x10\x14\x01\x01\x01"

# Sets a queue's printer-state-reasons, as a backend that noticed them would.
SET_REASONS_TEST = """{
  OPERATION CUPS-Add-Modify-Printer
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  GROUP printer-attributes-tag
  ATTR keyword printer-state-reasons $reasons
  STATUS successful-ok
}
"""

# A driver for a printer that takes PDF itself: the queue has a model of its
# own, so the program sends it documents, not ESC/POS.
PDF_PRINTER_PPD = """*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "KAVRUPDF.PPD"
*Manufacturer: "Kavru Test"
*Product: "(Kavru Test PDF Printer)"
*ModelName: "Kavru Test PDF Printer"
*ShortNickName: "Kavru Test PDF Printer"
*NickName: "Kavru Test PDF Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Roll80
*PageSize Roll80/80 mm roll: ""
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Roll80
*PageRegion Roll80/80 mm roll: ""
*CloseUI: *PageRegion
*DefaultImageableArea: Roll80
*ImageableArea Roll80/80 mm roll: "0 0 226.8 841.9"
*DefaultPaperDimension: Roll80
*PaperDimension Roll80/80 mm roll: "226.8 841.9"
"""


def _user_and_group():
    if os.getuid() == 0:
        return "lp", "lp"
    import grp
    import pwd
    return pwd.getpwuid(os.getuid()).pw_name, grp.getgrgid(os.getgid()).gr_name


class PrintServer:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="kavru-cups-")
        self.socket_path = os.path.join(self.dir, "cups.sock")
        self.proc = None

    def env(self):
        return {"CUPS_SERVER": self.socket_path}

    def _run(self, *args, check=True):
        env = dict(os.environ, **self.env())
        return subprocess.run(list(args), env=env, capture_output=True, text=True, check=check,
                              timeout=30)

    def start(self):
        for sub in ("root", "spool", "tmp", "cache", "state", "log"):
            os.makedirs(os.path.join(self.dir, sub), exist_ok=True)
        os.chmod(self.dir, 0o755)
        user, group = _user_and_group()
        cupsd_conf = os.path.join(self.dir, "root", "cupsd.conf")
        files_conf = os.path.join(self.dir, "root", "cups-files.conf")
        with open(cupsd_conf, "w") as f:
            f.write(CUPSD_CONF.format(dir=self.dir))
        with open(files_conf, "w") as f:
            f.write(CUPS_FILES_CONF.format(dir=self.dir, user=user, group=group))
        self.proc = subprocess.Popen([CUPSD, "-f", "-c", cupsd_conf, "-s", files_conf],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 15
        while self._run("lpstat", "-r", check=False).returncode != 0:
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("cupsd did not start: " + self.log())
            time.sleep(0.1)
        return self

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.cleanup()

    def log(self):
        try:
            with open(os.path.join(self.dir, "log", "error_log")) as f:
                return f.read()
        except OSError:
            return ""

    def add_queue(self, name, printer, driver="raw"):
        """A queue that sends what it prints to `printer`: as it is ("raw",
        no driver), or through a driver that passes PDF on ("pdf")."""
        model = ["-m", "raw"]
        if driver == "pdf":
            ppd = os.path.join(self.dir, "kavru-pdf.ppd")
            with open(ppd, "w") as f:
                f.write(PDF_PRINTER_PPD)
            model = ["-P", ppd]
        # A server that has just started may still turn the first request
        # away while it loads its state; lpadmin of the same queue is the
        # same queue again.
        for _ in range(20):
            made = self._run("lpadmin", "-p", name, "-E", "-v",
                             "socket://127.0.0.1:%d" % printer.port, *model, check=False)
            if made.returncode == 0:
                return
            time.sleep(0.25)
        raise RuntimeError("lpadmin failed: %s %s" % (made.stderr, self.log()))

    def disable(self, name):
        self._run("cupsdisable", name)

    def set_reasons(self, name, *reasons):
        """The queue's printer-state-reasons, such as "media-empty-error":
        what its backend reports of the printer ("none" clears them)."""
        test = os.path.join(self.dir, "set-reasons.test")
        with open(test, "w") as f:
            f.write(SET_REASONS_TEST)
        # ipptool reaches a server on a Unix socket by the socket's path as
        # the URI's host.
        uri = "ipp://%s/printers/%s" % (self.socket_path.replace("/", "%2F"), name)
        self._run("ipptool", "-d", "reasons=" + ",".join(reasons), uri, test)
        shown = self._run("lpstat", "-l", "-p", name).stdout
        for reason in reasons:
            if reason != "none" and reason not in shown:
                raise RuntimeError("the queue %s does not report %s: %s" % (name, reason, shown))

    def submit(self, name, data):
        """A job of another program, as `lp` sends it."""
        with tempfile.NamedTemporaryFile() as f:
            f.write(data)
            f.flush()
            self._run("lp", "-d", name, "-o", "raw", f.name)

    def jobs(self, name):
        """The ids of every job the queue was ever given."""
        out = self._run("lpstat", "-W", "all", "-o", name, check=False).stdout
        return [line.split()[0] for line in out.splitlines() if line.strip()]


class Printer:
    """A loopback listener standing in for a network receipt printer.

    mode "keep" reads each connection to its end and keeps the bytes;
    "linger" does too, but keeps its end of the connection open afterwards,
    as some printers do; "silent" accepts and never reads (with a receive
    buffer as small as the system allows); "refuse" has nothing listening.
    With `status`, the printer answers the status queries a connection starts
    with by those three bytes; without, it answers nothing; `unanswered` is
    how many connections' queries it leaves unanswered first, as a printer
    too busy to answer in time. The queries are never part of the bytes
    kept: `queried` counts the connections that sent them."""

    def __init__(self, mode="keep", status=None, unanswered=0):
        self.mode = mode
        self.status = status
        self.unanswered = unanswered
        self.received = []  # the bytes of each finished connection, in order
        self.connections = 0  # every connection accepted
        self.queried = 0
        self._held = []
        self._lock = threading.Condition()
        self._sock = socket.socket()
        if mode == "silent":
            self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1)
        self._sock.bind(("127.0.0.1", 0))
        self.port = self._sock.getsockname()[1]
        if mode == "refuse":
            self._sock.close()  # the port stays free: connections are refused
            return
        self._sock.listen(8)
        threading.Thread(target=self._serve, daemon=True).start()

    def address(self):
        return "socket://127.0.0.1:%d" % self.port

    def _serve(self):
        while True:
            try:
                conn, _ = self._sock.accept()
            except OSError:
                return
            self.connections += 1
            if self.mode == "silent":
                self._held.append(conn)
                continue
            threading.Thread(target=self._read, args=(conn,), daemon=True).start()

    def _read(self, conn):
        data = b""
        answered = False
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                break
            data += chunk
            if not answered and data.startswith(STATUS_QUERIES):
                answered = True
                data = data[len(STATUS_QUERIES):]
                with self._lock:
                    self.queried += 1
                    answer = self.status and self.queried > self.unanswered
                if answer:
                    conn.sendall(self.status)
        if self.mode == "linger":
            self._held.append(conn)
        else:
            conn.close()
        with self._lock:
            if data:
                self.received.append(data)
            self._lock.notify_all()

    def wait(self, count=1, timeout=30):
        """The first `count` connections' bytes, once they have arrived."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while len(self.received) < count:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError("%d of %d prints arrived" % (len(self.received), count))
                self._lock.wait(remaining)
            return list(self.received)

    def close(self):
        for conn in self._held:
            conn.close()
        if self.mode != "refuse":
            self._sock.close()


class DevicePrinter:
    """A USB receipt printer's device file, stood in for by a pseudo-terminal
    in raw mode: `path` is what the program opens. It answers the status
    queries with `status` (or not at all) and keeps every other byte. As a
    serial printer's port, its line settings are `line()` and `set_line()`
    (termios attribute lists)."""

    def __init__(self, status=None):
        self.status = status
        self.queried = 0
        self._data = b""
        self._lock = threading.Condition()
        self._master, self._slave = os.openpty()
        tty.setraw(self._slave)
        self.path = os.ttyname(self._slave)
        self._closed = False
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._master, 65536)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            # Queries are answered as they arrive, wherever they stand
            # between jobs.
            while STATUS_QUERIES in pending:
                before, _, pending = pending.partition(STATUS_QUERIES)
                with self._lock:
                    self._data += before
                    self.queried += 1
                if self.status:
                    os.write(self._master, self.status)
            # A partial query at the end waits for its other bytes.
            keep = 0
            for size in range(1, len(STATUS_QUERIES)):
                if pending.endswith(STATUS_QUERIES[:size]):
                    keep = size
            with self._lock:
                self._data += pending[:len(pending) - keep]
                self._lock.notify_all()
            pending = pending[len(pending) - keep:]

    def data(self):
        with self._lock:
            return self._data

    def line(self):
        return termios.tcgetattr(self._slave)

    def set_line(self, attributes):
        termios.tcsetattr(self._slave, termios.TCSANOW, attributes)

    def wait(self, predicate, timeout=30):
        """The bytes received, once `predicate(bytes)` holds for them."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while not predicate(self._data):
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError("the device got %d bytes" % len(self._data))
                self._lock.wait(remaining)
            return self._data

    def close(self):
        if not self._closed:
            self._closed = True
            os.close(self._slave)
            os.close(self._master)
