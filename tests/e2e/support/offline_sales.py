"""Offline sales through a kill: the loopback side of pages/storage/sales.js,
and ending a program with every process it started at the same instant, as a
power cut or the kernel's out-of-memory killer would. The durability test and
the storage bench share them."""
import contextlib
import glob
import json
import os
import signal
import sqlite3
import threading
import time

import processes

# Sales a run records before the kill.
SALES = 160


def sales_path(store, action="record", pace_ms=25):
    """The page's path recording into, or counting, `store` ("indexeddb" or
    "localstorage")."""
    return "/storage/sales.html?store=%s&action=%s&pace=%d" % (store, action, pace_ms)


class SalesLog:
    """What the page told the server: each sale the store said it had, with
    the monotonic time its report arrived, and the sales the store held when
    the page counted them."""

    def __init__(self, server):
        self._changed = threading.Condition()
        self.stored = {}
        self.held = None
        self.failure = None
        server.routes["/storage/stored"] = self._on_stored
        server.routes["/storage/held"] = self._on_held
        server.routes["/storage/failed"] = self._on_failed

    def _reply(self, handler, update):
        body = handler._body().decode()
        at = time.monotonic()
        with self._changed:
            update(body, at)
            self._changed.notify_all()
        handler._send(204)

    def _on_stored(self, handler):
        self._reply(handler, lambda body, at: self.stored.setdefault(int(body), at))

    def _on_held(self, handler):
        self._reply(handler, lambda body, at: setattr(self, "held", json.loads(body)))

    def _on_failed(self, handler):
        self._reply(handler, lambda body, at: setattr(self, "failure", body))

    def _wait(self, ready, timeout, what):
        deadline = time.monotonic() + timeout
        with self._changed:
            while not ready() and self.failure is None:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError("%s within %ss (%d sales reported stored)"
                                       % (what, timeout, len(self.stored)))
                self._changed.wait(remaining)
            if self.failure is not None:
                raise RuntimeError("the page failed: %s" % self.failure)

    def wait_stored(self, count=SALES, timeout=60):
        """Waits until `count` sales have been reported stored."""
        self._wait(lambda: len(self.stored) >= count, timeout,
                   "no %d sales reported stored" % count)

    def wait_held(self, timeout=60):
        """The sale numbers the store held when the page counted them."""
        self._wait(lambda: self.held is not None, timeout, "no count of the sales held")
        return self.held

    def acknowledged(self):
        """The sales reported stored so far, by number, with when."""
        with self._changed:
            return dict(self.stored)


def local_storage_on_disk(home):
    """The sale numbers the engine's local storage files under `home` hold
    now: what it has written to disk, read beside the running program."""
    held = set()
    # One database per origin: <data>/localstorage/<origin>.localstorage as
    # the web context lays them out, or the engine's own storage/.../
    # localstorage.sqlite3 when it is given no local storage folder.
    paths = [path for pattern in ("*.localstorage", "localstorage.sqlite3")
             for path in glob.glob(os.path.join(home, "data", "**", pattern), recursive=True)]
    for path in paths:
        try:
            # Closed at once, so that the reader holds back none of the
            # engine's checkpoints.
            with contextlib.closing(sqlite3.connect("file:%s?mode=ro" % path, uri=True,
                                                    timeout=5)) as db:
                for (key,) in db.execute("SELECT key FROM ItemTable"):
                    if key.startswith("sale:"):
                        held.add(int(key[len("sale:"):]))
        except sqlite3.OperationalError:
            continue  # made but not yet given its table
    return held


def kill_everything(pid, timeout=10):
    """SIGKILL at once to the process group and session of `pid` (a program
    started in a session of its own) and to every process below it, then
    waits until none of them runs. Returns the monotonic time of the kill."""
    found = processes.tree(roots=[pid], sessions=[pid])
    at = time.monotonic()
    # One signal to the whole group first: the kernel delivers it to every
    # member at once, so no process sees another end before it ends itself.
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    for other in found:
        try:
            os.kill(other, signal.SIGKILL)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + timeout
    while processes.alive(found):
        if time.monotonic() > deadline:
            raise RuntimeError("still running after SIGKILL: %s"
                               % processes.describe(processes.alive(found)))
        time.sleep(0.02)
    return at, found
