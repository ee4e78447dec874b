"""A raw print that a leaving page sends again runs once. The page's
transport posts each invocation to the bridge endpoint; when the page begins
to leave while the endpoint still works on one, its request fails in the page
and the transport sends it again over the message channel. The bridge knows
the endpoint took it and joins the resend to it rather than print twice."""
import socket
import threading
import time
import unittest

from harness import App, PosServer, program_path
from print_server import STATUS_FINE, STATUS_QUERIES

# As much as a call may send: more than the held connection's buffers take,
# so the program is still writing it, and its promise open, until the printer
# reads.
FIRST = b"A" * 65536
INVOKE = "window.__KAVRU_INTERNALS__.invoke('plugin:receipt|print_raw', %s)"
FIRST_JS = INVOKE % "new Uint8Array(65536).fill(0x41)"
SECOND_JS = INVOKE % "new Uint8Array([0x42])"


class HeldPrinter:
    """A loopback receipt printer that reads nothing of its first connection
    until `release()`, and every later one as it comes; it answers status
    queries as a printer with paper and its cover shut does. `received`: the
    bytes of each finished connection, in order."""

    def __init__(self):
        self.received = []
        self.connections = 0
        self._released = threading.Event()
        self._lock = threading.Condition()
        self._sock = socket.socket()
        # Inherited by accepted connections: the first one's window fills at once.
        self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1)
        self._sock.bind(("127.0.0.1", 0))
        self.port = self._sock.getsockname()[1]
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
            with self._lock:
                self.connections += 1
                first = self.connections == 1
                self._lock.notify_all()
            threading.Thread(target=self._read, args=(conn, first), daemon=True).start()

    def _read(self, conn, first):
        if first:
            self._released.wait()
        data = b""
        answered = False
        with conn:
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                data += chunk
                if not answered and data.startswith(STATUS_QUERIES):
                    answered = True
                    data = data[len(STATUS_QUERIES):]
                    conn.sendall(STATUS_FINE)
        with self._lock:
            self.received.append(data)
            self._lock.notify_all()

    def release(self):
        self._released.set()

    def wait_until(self, predicate, what, timeout=30):
        deadline = time.monotonic() + timeout
        with self._lock:
            while not predicate():
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError("the printer saw no %s; it got %r" % (what, self.summary()))
                self._lock.wait(remaining)
            return self.summary()

    def summary(self):
        """Each print as its first byte and its length, for short messages."""
        return [(data[:1], len(data)) for data in self.received]

    def close(self):
        self.release()
        self._sock.close()


class ResentAsThePageLeaves(unittest.TestCase):
    def test_a_raw_print_in_flight_as_its_page_leaves_prints_once(self):
        printer = HeldPrinter()
        self.addCleanup(printer.close)
        server = PosServer().start()
        self.addCleanup(server.stop)
        app = App(program=program_path("kavru-pos-e2e-receipt"),
                  env={"KAVRU_E2E_RECEIPT_PRINTER": printer.address()}).start()
        self.addCleanup(app.cleanup)
        server.wait_beacon("loaded")
        server.route("/next.html", """<!doctype html><title>next</title>
            <script src="/harness/remote.js"></script>
            <script>fetch("/beacon/loaded", {method: "POST",
                                            body: JSON.stringify({href: location.href})});</script>""")
        # A reaches the printer, which holds it: the endpoint has taken it
        # and its promise is still open.
        server.eval("%s; return 1;" % FIRST_JS, app=app)
        printer.wait_until(lambda: printer.connections >= 1, "connection for A")
        # B, and the page leaves at once: A's request fails in the page as
        # it goes, and the transport sends both over the message channel.
        server.after_reply("%s; location.href = '/next.html';" % SECOND_JS, app=app)
        self.assertTrue(server.wait_beacon("loaded", timeout=30)["href"].endswith("/next.html"))
        printer.release()
        # Jobs reach the printer one at a time in the order they were asked,
        # so once the next page's C has arrived, a second A would have too.
        self.assertEqual(server.eval("return await %s;" % (INVOKE % "new Uint8Array([0x43])"),
                                     timeout=60, app=app), None)
        printer.wait_until(lambda: len(printer.received) >= 3, "third print")
        self.assertEqual(printer.summary(), [(b"A", len(FIRST)), (b"B", 1), (b"C", 1)])
        self.assertEqual(printer.received, [FIRST, b"B", b"C"])


if __name__ == "__main__":
    unittest.main()
