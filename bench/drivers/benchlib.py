"""Shared pieces of the benchmark scripts: the loopback page server, the
process tree of a launched command and what it costs (PSS, RSS, CPU). Finding
and ending processes, their memory and the folders of a run are the
end-to-end harness's own (tests/e2e/support/processes.py and launch.py)."""
import http.server
import json
import os
import queue
import shutil
import socketserver
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "support"))
import launch  # noqa: E402
import processes  # noqa: E402

PAGE_DIR = os.path.normpath(os.path.join(HERE, "..", "page"))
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
    with the monotonic time at which each arrived, and every other request
    with the times it arrived and its answer was written (`requests`)."""

    def __init__(self, port, page_dir=PAGE_DIR, root_query="", page_headers=None):
        """`root_query`: "/" without a query is redirected to "/?" + it.
        `page_headers(query)`: extra response headers of index.html."""
        self.port = port
        self.page_dir = page_dir
        self.root_query = root_query
        self.page_headers = page_headers
        self.address = "http://127.0.0.1:%d/" % port
        self.beacons = queue.Queue()
        self.requests = queue.Queue()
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
        arrived = time.monotonic()
        parts = urllib.parse.urlsplit(handler.path)
        path = parts.path
        if path == "/" and not parts.query and self.root_query:
            return handler.send(302, b"", headers=[("Location", "/?" + self.root_query)])
        if path.startswith("/beacon/"):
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
            handler.send(200, data, kind, extra)
            self.requests.put((path, arrived, time.monotonic()))
            return None
        return handler.send(404, b"not found")

    def drain(self):
        for found in (self.beacons, self.requests):
            while not found.empty():
                found.get_nowait()

    def requests_so_far(self):
        """[(path, arrival time, answer written)] of the pages and files
        served since the last drain, in the order their answers were written."""
        found = []
        while not self.requests.empty():
            found.append(self.requests.get_nowait())
        return found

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

    def wait_beacons(self, names, timeout):
        """Returns {name: (arrival time, value)} once one beacon of each of
        `names` came, in whatever order two pages send them."""
        deadline = time.monotonic() + timeout
        found = {}
        while len(found) < len(names):
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no %s beacon within %ss" % (
                    " or ".join(n for n in names if n not in found), timeout))
            try:
                got, arrived, value = self.beacons.get(timeout=left)
            except queue.Empty:
                continue
            if got in names and got not in found:
                found[got] = (arrived, value)
        return found


# -- process tree ------------------------------------------------------------

def process_tree(root):
    """The root and every process that descends from it or shares its session
    (the root leads its own session), as {pid: processes.stat}."""
    return processes.stats(processes.tree(roots=[root], sessions=[root]))


def cpu_seconds(tree):
    return sum(s["cpu_ticks"] for s in tree.values()) / CLOCK_TICKS


def memory_kib(tree):
    """Total (PSS, RSS, USS) in KiB over the tree, from smaps_rollup. USS (the
    private pages) does not move with what other processes on the machine
    map; PSS does, as shared pages are divided among all their mappers."""
    pss = rss = uss = 0
    for pid in tree:
        rollup = processes.smaps_rollup(pid)
        pss += rollup.get("Pss", 0)
        rss += rollup.get("Rss", 0)
        uss += rollup.get("Private_Clean", 0) + rollup.get("Private_Dirty", 0)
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
    """Ends the launched command and every process of its tree, by id, also
    those that left its session: `tree_pids` maps each pid seen in the tree
    to its command name, so that an id since reused is left alone."""
    def find():
        left = {pid for pid, found in processes.stats(tree_pids).items()
                if found["name"] == tree_pids[pid]}
        return left | processes.tree(roots=[process.pid], sessions=[process.pid])
    processes.end(find, grace=5.0)
    process.wait()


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
        env.update(launch.private_folders(os.path.join(self.folder, "home"), create=True))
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


rollup_kib = processes.rollup_kib
