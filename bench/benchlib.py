"""Shared pieces of the benchmark scripts: the loopback page server, the
process tree of a launched command and what it costs (PSS, RSS, CPU)."""
import http.server
import json
import os
import queue
import shutil
import signal
import socketserver
import statistics
import struct
import subprocess
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE_DIR = os.path.join(HERE, "page")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
CONTENT_TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
                 ".css": "text/css; charset=utf-8", ".json": "application/json"}


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body=b"", content_type="text/plain", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_GET(self):
        self.server.owner.dispatch(self)

    do_HEAD = do_GET

    def do_POST(self):
        self.server.owner.dispatch(self)


class _ThreadingServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class PageServer:
    """Serves bench/page/ on 127.0.0.1 and records beacons (POST /beacon/<name>)
    with the monotonic time at which each arrived."""

    def __init__(self, port, page_dir=PAGE_DIR, root_query="", page_headers=None):
        """`root_query`: "/" without a query is redirected to "/?" + it.
        `page_headers(query)`: extra response headers of index.html."""
        self.port = port
        self.page_dir = page_dir
        self.root_query = root_query
        self.page_headers = page_headers
        self.address = "http://127.0.0.1:%d/" % port
        self.beacons = queue.Queue()
        self._server = None

    def __enter__(self):
        self._server = _ThreadingServer(("127.0.0.1", self.port), _Handler)
        self._server.owner = self
        threading.Thread(target=self._server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()

    def dispatch(self, handler):
        parts = urllib.parse.urlsplit(handler.path)
        path = parts.path
        if path == "/" and not parts.query and self.root_query:
            return handler.send(302, b"", headers=[("Location", "/?" + self.root_query)])
        if path.startswith("/beacon/"):
            arrived = time.monotonic()
            length = int(handler.headers.get("Content-Length") or 0)
            body = handler.rfile.read(length) if length else b""
            try:
                value = json.loads(body or b"null")
            except ValueError:
                value = body.decode(errors="replace")
            self.beacons.put((path[len("/beacon/"):], arrived, value))
            return handler.send(204)
        relative = path.lstrip("/") or "index.html"
        file_path = os.path.normpath(os.path.join(self.page_dir, relative))
        if file_path.startswith(self.page_dir + os.sep) and os.path.isfile(file_path):
            with open(file_path, "rb") as f:
                data = f.read()
            kind = CONTENT_TYPES.get(os.path.splitext(file_path)[1], "application/octet-stream")
            extra = ()
            if self.page_headers and relative == "index.html":
                extra = self.page_headers(urllib.parse.parse_qs(parts.query))
            return handler.send(200, data, kind, extra)
        return handler.send(404, b"not found")

    def drain(self):
        while not self.beacons.empty():
            self.beacons.get_nowait()

    def wait_beacon(self, name, timeout):
        """Returns (arrival time, value) of the next beacon called `name`."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no %s beacon within %ss" % (name, timeout))
            try:
                got, arrived, value = self.beacons.get(timeout=left)
            except queue.Empty:
                continue
            if got == name:
                return arrived, value


# -- process tree ------------------------------------------------------------

def _stat(pid):
    with open("/proc/%d/stat" % pid) as f:
        data = f.read()
    # The command name may hold spaces and parentheses: split after the last ')'.
    name = data[data.index("(") + 1:data.rindex(")")]
    fields = data[data.rindex(")") + 2:].split()
    return {"name": name, "ppid": int(fields[1]), "sid": int(fields[3]),
            "cpu_ticks": sum(int(x) for x in fields[11:15])}  # utime stime cutime cstime


def process_tree(root):
    """The root and every process that descends from it by ppid or shares its
    session (the root leads its own session), as {pid: stat}."""
    stats = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stats[int(entry)] = _stat(int(entry))
            except (OSError, ValueError):
                pass
    tree = {pid: s for pid, s in stats.items() if pid == root or s["sid"] == root}
    grew = True
    while grew:
        grew = False
        for pid, s in stats.items():
            if pid not in tree and s["ppid"] in tree:
                tree[pid] = s
                grew = True
    return tree


def cpu_seconds(tree):
    return sum(s["cpu_ticks"] for s in tree.values()) / CLOCK_TICKS


def memory_kib(tree):
    """Total (PSS, RSS, USS) in KiB over the tree, from smaps_rollup. USS (the
    private pages) does not move with what other processes on the machine
    map; PSS does, as shared pages are divided among all their mappers."""
    pss = rss = uss = 0
    for pid in tree:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                        uss += int(line.split()[1])
        except OSError:
            pass
    return pss, rss, uss


PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
_PRESENT = 1 << 63
_PFN_MASK = (1 << 55) - 1
_LARGEST_WALKED = 256 << 20


def footprint_kib(tree):
    """The tree's resident memory with every physical page counted once, as
    if nothing else ran on the machine: page frames of all its processes from
    /proc/<pid>/pagemap (needs root). Unlike PSS and USS it does not move with
    other programs that map the same libraries. Resident pages of mappings
    larger than 256 MiB (reserved heaps) are added as private."""
    frames = set()
    unwalked_kib = 0
    for pid in tree:
        try:
            smaps = open("/proc/%d/smaps" % pid)
            pagemap = os.open("/proc/%d/pagemap" % pid, os.O_RDONLY)
        except OSError:
            continue
        try:
            start = end = 0
            for line in smaps:
                first = line.split(None, 1)[0]
                if "-" in first and not first.endswith(":"):
                    start, end = (int(x, 16) for x in first.split("-"))
                elif first == "Rss:":
                    rss_kib = int(line.split()[1])
                    if not rss_kib:
                        continue
                    if end - start > _LARGEST_WALKED:
                        unwalked_kib += rss_kib
                        continue
                    data = os.pread(pagemap, (end - start) // PAGE_SIZE * 8,
                                    start // PAGE_SIZE * 8)
                    for (entry,) in struct.iter_unpack("<Q", data):
                        if entry & _PRESENT:
                            frames.add(entry & _PFN_MASK)
        except OSError:
            pass
        finally:
            smaps.close()
            os.close(pagemap)
    return len(frames) * PAGE_SIZE // 1024 + unwalked_kib


def stop_tree(process, tree_pids):
    """`tree_pids` maps pid to command name. Ends the launched command: its process group first, then any process of
    its tree that left the group."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=5)
            break
        except subprocess.TimeoutExpired:
            continue
    for pid, name in tree_pids.items():
        try:
            if _stat(pid)["name"] == name:  # still ours, not a reused id
                os.kill(pid, signal.SIGKILL)
        except (OSError, ValueError):
            pass


def summary(values):
    values = sorted(values)
    return {"min": values[0], "median": statistics.median(values), "max": values[-1]}


def percentile(values, fraction):
    values = sorted(values)
    index = min(len(values) - 1, max(0, int(round(fraction * (len(values) - 1)))))
    return values[index]


class Launch:
    """One run of a command with fresh HOME and XDG folders and its own
    session, ended with its whole process tree. `argv_for(folder)` gives the
    argument vector for the run's folder. `tree()` reads the tree now and
    remembers its processes so that they are all ended on exit."""

    def __init__(self, argv_for, extra_env=None):
        self.argv_for = argv_for
        self.extra_env = extra_env or {}
        self.folder = None
        self.process = None
        self.seen = {}

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="kavru-bench-")
        env = dict(os.environ)
        for name, sub in (("HOME", "home"), ("XDG_DATA_HOME", "data"),
                          ("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config")):
            env[name] = os.path.join(self.folder, sub)
            os.makedirs(env[name])
        env["GSETTINGS_BACKEND"] = "memory"
        env.update(self.extra_env)
        self._log = open(os.path.join(self.folder, "output.log"), "wb")
        self.process = subprocess.Popen(self.argv_for(self.folder), env=env, stdout=self._log,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                        start_new_session=True)
        return self

    def tree(self):
        tree = process_tree(self.process.pid)
        self.seen.update({pid: s["name"] for pid, s in tree.items()})
        return tree

    def output(self):
        self._log.flush()
        with open(os.path.join(self.folder, "output.log"), "rb") as f:
            return f.read().decode(errors="replace")

    def __exit__(self, *exc):
        stop_tree(self.process, self.seen)
        self._log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def rollup_kib(tree, field):
    """One field of smaps_rollup ("Pss", "Anonymous", ...) in KiB for each
    process of the tree, by pid."""
    out = {}
    for pid in tree:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                out[pid] = next(int(line.split()[1]) for line in f
                                if line.startswith(field + ":"))
        except (OSError, StopIteration):
            pass
    return out
