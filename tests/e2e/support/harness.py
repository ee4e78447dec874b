"""End-to-end harness: a loopback POS test server and the real program under Xvfb.

Tests run the program built with its POS address on 127.0.0.1:<E2E_PORT>
(the test programs read the port from KAVRU_E2E_PORT; one free port per run),
serve pages from pages/ or from handlers the test adds, and drive the page
through `remote.js`: a page that loads /harness/remote.js long-polls the server
for scripts to run and posts back their results.

Every program start gets a session bus of its own, and everything a start
brought up (web processes, the bus) is ended by process id when it stops.
"""
import http.server
import json
import os
import queue
import shutil
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

import launch
import processes

HERE = os.path.dirname(os.path.abspath(__file__))
E2E_DIR = os.path.dirname(HERE)
PAGES = os.path.join(E2E_DIR, "pages")
BUS_CONFIG = os.path.join(HERE, "session-bus.conf")


def _reserve_port():
    """A loopback port of this run, kept bound (not listening) while the run
    lasts: the test servers bind it again with SO_REUSEADDR, and no other
    process is handed it for itself in between."""
    holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    holder.bind(("127.0.0.1", 0))
    return holder


if "KAVRU_E2E_PORT" not in os.environ:
    _port_holder = _reserve_port()
    os.environ["KAVRU_E2E_PORT"] = str(_port_holder.getsockname()[1])
E2E_PORT = int(os.environ["KAVRU_E2E_PORT"])
BUILD_DIR = os.environ.get("KAVRU_BUILD_DIR", os.path.join(E2E_DIR, "..", "..", "build"))


def program_path(name="kavru-pos-e2e"):
    return os.path.join(BUILD_DIR, "tests", "e2e", name)


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _send(self, status, body=b"", content_type="text/html", headers=None):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def do_GET(self):
        self.server.owner._dispatch(self, "GET")

    def do_HEAD(self):
        self.server.owner._dispatch(self, "HEAD")

    def do_POST(self):
        self.server.owner._dispatch(self, "POST")


class _ThreadingServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A page that navigated away closed its long poll: nothing to report.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class PosServer:
    """The POS web application stand-in on 127.0.0.1. Port 0 serves on a free
    port (a second origin, say); `origin` names it once started."""

    # How long a page's poll waits for a script before it asks again.
    POLL_SECONDS = 20

    def __init__(self, port=E2E_PORT):
        self.port = port
        self.origin = "http://127.0.0.1:%d" % port
        self.routes = {}  # path -> callable(handler) or (status, body, type, headers)
        self.beacons = queue.Queue()
        self.requests = []
        # Scripts no page has taken yet, by id; every poll is offered the
        # oldest, and the first page to claim it is the only one to run it.
        self._offered = {}
        self.polls_waiting = 0
        self._results = {}
        self._result_ready = threading.Condition()
        self._next_id = 0
        self._server = None

    def start(self):
        self._server = _ThreadingServer(("127.0.0.1", self.port), _Handler)
        self._server.owner = self
        self.port = self._server.server_address[1]
        self.origin = "http://127.0.0.1:%d" % self.port
        threading.Thread(target=self._server.serve_forever, daemon=True).start()
        return self

    def stop(self):
        if self._server:
            self._server.shutdown()
            self._server.server_close()
            self._server = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # -- routes ---------------------------------------------------------
    def route(self, path, body, content_type="text/html", status=200, headers=None):
        self.routes[path] = (status, body, content_type, headers or {})

    def _dispatch(self, handler, method):
        parsed = urllib.parse.urlsplit(handler.path)
        path = parsed.path
        self.requests.append((method, handler.path, dict(handler.headers)))
        if path.startswith("/beacon/"):
            body = handler._body()
            try:
                value = json.loads(body or b"null")
            except ValueError:
                value = body.decode(errors="replace")
            self.beacons.put((path[len("/beacon/"):], value))
            return handler._send(204, headers={"Access-Control-Allow-Origin": "*"})
        if path == "/harness/poll":
            command = self._next_offer()
            if command is None:
                return handler._send(204)
            return handler._send(200, json.dumps(command), "application/json")
        if path == "/harness/claim":
            claimed = self._claim(json.loads(handler._body()))
            return handler._send(204 if claimed else 409)
        if path == "/harness/result":
            result = json.loads(handler._body())
            with self._result_ready:
                self._results[result["id"]] = result
                self._result_ready.notify_all()
            return handler._send(204)
        route = self.routes.get(path)
        if callable(route):
            return route(handler)
        if route is not None:
            status, body, content_type, headers = route
            return handler._send(status, body, content_type, headers)
        file_path = os.path.normpath(os.path.join(PAGES, path.lstrip("/") or "index.html"))
        if file_path.startswith(PAGES) and os.path.isfile(file_path):
            with open(file_path, "rb") as f:
                data = f.read()
            types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                     ".txt": "text/plain", ".bin": "application/octet-stream"}
            return handler._send(200, data, types.get(os.path.splitext(file_path)[1], "text/plain"))
        return handler._send(404, "not found", "text/plain")

    # -- beacons and remote script ----------------------------------------
    def wait_beacon(self, name, timeout=15):
        deadline = time.time() + timeout
        skipped = []
        try:
            while True:
                remaining = deadline - time.time()
                if remaining <= 0:
                    raise TimeoutError("no beacon %r within %ss" % (name, timeout))
                try:
                    got, value = self.beacons.get(timeout=remaining)
                except queue.Empty:
                    continue
                if got == name:
                    return value
                skipped.append((got, value))
        finally:
            for item in skipped:
                self.beacons.put(item)

    def drain_beacons(self):
        out = []
        while not self.beacons.empty():
            out.append(self.beacons.get())
        return out

    def _next_offer(self):
        """The oldest script no page has claimed, once there is one."""
        deadline = time.monotonic() + self.POLL_SECONDS
        with self._result_ready:
            self.polls_waiting += 1
            try:
                while not self._offered:
                    remaining = deadline - time.monotonic()
                    if remaining <= 0:
                        return None
                    self._result_ready.wait(remaining)
                return self._offered[min(self._offered)]
            finally:
                self.polls_waiting -= 1

    def _claim(self, command_id):
        with self._result_ready:
            return self._offered.pop(command_id, None) is not None

    def eval(self, script, timeout=15, app=None):
        """Runs `script` (an async function body) in the page that loaded
        remote.js and returns its JSON result; raises on a thrown error, and,
        given the `app` showing the page, as soon as that program has ended.

        Exactly once: a page that navigated away may still hold a poll that
        is handed the script, so the script is offered to every poll until a
        page claims it, and only the claiming page runs it. A script no page
        claimed in time is withdrawn, so no later page runs it either."""
        deadline = time.monotonic() + timeout
        with self._result_ready:
            self._next_id += 1
            command_id = self._next_id
            self._offered[command_id] = {"id": command_id, "script": script}
            self._result_ready.notify_all()
            while command_id not in self._results:
                remaining = deadline - time.monotonic()
                ended = app is not None and app.proc.poll() is not None
                if remaining <= 0 or ended:
                    taken = self._offered.pop(command_id, None) is None
                    what = "started but did not finish" if taken else "did not take"
                    if ended:
                        raise RuntimeError("the program ended (status %s); the page %s script: %s"
                                           % (app.proc.returncode, what, script[:80]))
                    raise TimeoutError("page %s script: %s" % (what, script[:80]))
                self._result_ready.wait(min(remaining, 0.5) if app else remaining)
            result = self._results.pop(command_id)
        if "error" in result:
            raise RuntimeError("page script failed: %s" % result["error"])
        return result.get("value")

    def after_reply(self, statements, timeout=15, app=None):
        """Runs `statements` in the page once this call's answer has reached
        the server: leaving the page sooner would cut the answer off."""
        self.eval("window.__harnessAfterReply = () => { %s }; return 1" % statements,
                  timeout=timeout, app=app)

    def navigate(self, address, timeout=15, app=None):
        """Sends the page to `address` once this call's answer has arrived."""
        self.after_reply("location.href = %s;" % json.dumps(address), timeout=timeout, app=app)


class TestHooksMissing(RuntimeError):
    """A test program started without its test hooks: it would show the real
    POS address instead of the loopback server, and every wait would time out."""


class App:
    """One run of the program, with fresh data and cache folders, and a
    session bus of its own unless `env` names one (or NO_SESSION_BUS).

    A test program (the default; `test_program` tells for any other path)
    must say first that it installed its test hooks, or `start` stops it and
    raises TestHooksMissing."""

    def __init__(self, program=None, home=None, env=None, test_program=None):
        self.program = program or program_path()
        if test_program is None:
            test_program = os.path.dirname(os.path.abspath(self.program)) == \
                os.path.dirname(os.path.abspath(program_path()))
        self.test_program = test_program
        self.own_home = home is None
        self.home = home or tempfile.mkdtemp(prefix="kavru-e2e-")
        self.extra_env = env or {}
        self.proc = None
        self.bus = None
        self.stderr_path = os.path.join(self.home, "stderr.log")

    def start(self):
        env = dict(os.environ)
        env.update(launch.private_folders(self.home))
        env["NO_AT_BRIDGE"] = "1"
        env.update(self.extra_env)
        if "DBUS_SESSION_BUS_ADDRESS" not in self.extra_env:
            self.bus = SessionBus().__enter__()
            env.update(self.bus.env())
        self._stderr = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen([self.program], env=env, stdout=subprocess.DEVNULL,
                                     stderr=self._stderr, start_new_session=True)
        if self.test_program and not self._hooks_installed():
            said = self.stderr()[-2000:]
            self.stop()
            raise TestHooksMissing("%s installed no test hooks (its main must call "
                                   "pass e2e_options to run_program); stderr: %r" % (self.program, said))
        return self

    def _hooks_installed(self, timeout=15):
        """Whether the program says it installed its hooks. It says so before
        anything else, so the wait ends at once unless they are missing."""
        wait_for(lambda: test_reports(self, "hooks") or self.proc.poll() is not None,
                 timeout=timeout, interval=0.05)
        return bool(test_reports(self, "hooks"))

    def stderr(self):
        self._stderr.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def wait_exit(self, timeout=15):
        return self.proc.wait(timeout=timeout)

    def window_id(self, timeout=15):
        """The program's mapped main window (GTK also owns an unmapped leader
        window that carries the program's name)."""
        return launch.visible_window(self.proc.pid, timeout, name="^Kavru POS$")

    def signal(self, sig):
        self.proc.send_signal(sig)

    def process_ids(self):
        """The program and every process it started (web and network
        processes), also those that outlived it: they keep its session."""
        pid = self.proc.pid
        roots = [pid] if self.proc.poll() is None else []
        return processes.alive(processes.tree(roots=roots, sessions=[pid]))

    def memory_kib(self):
        """Proportional set size of the program and its processes, in KiB."""
        return processes.memory_kib(self.process_ids())

    def stop(self):
        left = set()
        if self.proc:
            if self.proc.poll() is None:
                self.proc.kill()
            self.proc.wait(timeout=10)
            pid = self.proc.pid
            left = processes.end(lambda: processes.tree(sessions=[pid]), grace=0)
        if self.bus:
            self.bus.__exit__()
            self.bus = None
        if hasattr(self, "_stderr"):
            self._stderr.close()
        if left:
            raise RuntimeError("processes of the program still run: %s" % processes.describe(left))

    def cleanup(self):
        self.stop()
        if self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.cleanup()


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True,
                          check=True).stdout


def screenshot(window_id, path):
    subprocess.run(["import", "-window", str(window_id), path], check=True,
                   capture_output=True)
    return path


class SessionBus:
    """A private D-Bus session bus, as dbus-run-session would give a login,
    that starts no services on demand (see session-bus.conf)."""

    def __init__(self):
        self.proc = None
        self.address = None

    def __enter__(self):
        self.proc = subprocess.Popen(["dbus-daemon", "--config-file=" + BUS_CONFIG, "--nofork",
                                      "--print-address=1"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                     start_new_session=True)
        self.address = self.proc.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start (status %s)" % self.proc.wait())
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(timeout=10)
        self.proc.stdout.close()
        pid = self.proc.pid
        processes.end(lambda: processes.tree(sessions=[pid]), grace=0)

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}


# An address that leads nowhere: the program runs without a session bus (and
# does not start one through X11 autolaunch either).
NO_SESSION_BUS = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/kavru-e2e-bus"}


def probe_lines(app):
    """The JSON lines the e2e program's load probe wrote so far."""
    out = []
    for line in app.stderr().splitlines():
        if line.startswith("KAVRU-PROBE "):
            out.append(json.loads(line[len("KAVRU-PROBE "):]))
    return out


def test_reports(app, what=None):
    """The lines the test build writes about window events and the menu."""
    out = []
    for line in app.stderr().splitlines():
        if not line.startswith("{"):
            continue
        try:
            report = json.loads(line)
        except ValueError:
            continue
        if "kavru-test" in report and (what is None or report["kavru-test"] == what):
            out.append(report["detail"])
    return out


def wait_for(predicate, timeout=10, interval=0.1):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


def wait_probe(app, predicate, timeout=30, what="page"):
    """Waits for a probe line matching `predicate` and returns it."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        for line in probe_lines(app):
            if predicate(line):
                return line
        time.sleep(0.2)
    raise TimeoutError("no %s within %ss; probe saw: %s" % (what, timeout, probe_lines(app)))


def visible_windows(name="Kavru POS"):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                         capture_output=True, text=True).stdout
    return [line for line in out.split() if line.strip()]


def root_window():
    out = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True, check=True).stdout
    for word in out.split():
        if word.startswith("0x"):
            return str(int(word, 16))
    raise RuntimeError("no root window id")


def wait_visible_window(timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        windows = visible_windows()
        if windows:
            return windows[0]
        time.sleep(0.1)
    raise TimeoutError("no visible window")


def click_in_view(view_offset, x, y):
    """Clicks at (x, y) of the web view of the visible program window."""
    window = wait_visible_window()
    xdotool("mousemove", "--window", window, int(view_offset["x"] + x),
            int(view_offset["y"] + y), "click", "1")
