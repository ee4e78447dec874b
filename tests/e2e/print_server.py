"""A print server of the test's own, and loopback printers.

`PrintServer` runs a real cupsd for one test run only: its configuration,
spool, cache, state and log folders in a temporary folder, listening on a
Unix socket there and nowhere else. Programs reach it through CUPS_SERVER
(`env()`). Its queues print to `Printer`s: loopback TCP listeners standing
in for port-9100 receipt printers, which keep every byte they receive (a
raw queue with a file: device completes its jobs without writing them)."""
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time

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

    def add_queue(self, name, printer):
        """A raw queue that sends what it prints to `printer` as it is."""
        # A server that has just started may still turn the first request
        # away while it loads its state; lpadmin of the same queue is the
        # same queue again.
        for _ in range(20):
            made = self._run("lpadmin", "-p", name, "-E", "-v",
                             "socket://127.0.0.1:%d" % printer.port, "-m", "raw", check=False)
            if made.returncode == 0:
                return
            time.sleep(0.25)
        raise RuntimeError("lpadmin failed: %s %s" % (made.stderr, self.log()))

    def disable(self, name):
        self._run("cupsdisable", name)

    def jobs(self, name):
        """The ids of every job the queue was ever given."""
        out = self._run("lpstat", "-W", "all", "-o", name, check=False).stdout
        return [line.split()[0] for line in out.splitlines() if line.strip()]


class Printer:
    """A loopback listener standing in for a network receipt printer.

    mode "keep" reads each connection to its end and keeps the bytes;
    "silent" accepts and never reads; "refuse" has nothing listening."""

    def __init__(self, mode="keep"):
        self.mode = mode
        self.received = []  # the bytes of each finished connection, in order
        self.connections = 0  # every connection accepted
        self._held = []
        self._lock = threading.Condition()
        self._sock = socket.socket()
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
        with conn:
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                data += chunk
        with self._lock:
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
