"""Stand-ins for the counter's serial and network devices.

SerialStandIn is a serial device stood in for by a pseudo-terminal: the
program opens its slave (`path`, or a symlink standing in for a
/dev/serial/by-id/ name), the stand-in works the master. It records what it
receives, answers requests with configured bytes (at once, one byte at a time
with gaps, or never), sends bytes of its own (a scanner), and can be unplugged
(its master closed, so that the slave hangs up, and its by-id link removed)
and plugged in again (a new pseudo-terminal, the link pointed at it).

TcpStandIn is a device on the shop's network on a loopback port: it echoes
what it gets, or only records it.
"""
import os
import select
import socket
import termios
import threading
import time
import tty


class SerialStandIn:
    def __init__(self, link_dir=None, link_name="usb-Kavru_Test_Device-if00-port0"):
        self._lock = threading.Condition()
        self._data = b""
        # What happened on the line, in order: ("received", bytes) and
        # ("sent", bytes).
        self._log = []
        self._rules = []
        self._link = os.path.join(link_dir, link_name) if link_dir else None
        self._reader = None
        self._paused = False
        self._master = self._slave = None
        self.plug_in()

    # Configuration.

    def answer(self, request, reply, gap=0.0, delay=0.0):
        """Answers each `request` (bytes, seen in what came since the last
        answer) with `reply`: after `delay` seconds, then byte by byte `gap`
        seconds apart when `gap` is set. A request with no rule is never
        answered."""
        with self._lock:
            self._rules.append((request, reply, gap, delay))

    def forget_answers(self):
        """From now on the device answers nothing: a scale that went silent."""
        with self._lock:
            self._rules = []

    # What the program sees.

    @property
    def path(self):
        return self._link or self.pts

    def line(self):
        """The termios attributes of the slave, as the program set them."""
        return termios.tcgetattr(self._slave)

    def send(self, data):
        """Sends `data` as the device would, unasked."""
        # Logged before it goes, so that whatever it brings about is logged
        # after it.
        with self._lock:
            self._log.append(("sent", data))
        os.write(self._master, data)

    def pause(self):
        """Stops taking bytes: the program's writes fill the line and wait."""
        with self._lock:
            self._paused = True

    def resume(self):
        with self._lock:
            self._paused = False
            self._lock.notify_all()
        os.write(self._wake_write, b"x")

    # What the stand-in got.

    def data(self):
        with self._lock:
            return self._data

    def log(self):
        with self._lock:
            return list(self._log)

    def wait(self, predicate, timeout=15):
        """The bytes received, once `predicate(bytes)` holds for them."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while not predicate(self._data):
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError("the stand-in got %r" % self._data[-200:])
                self._lock.wait(remaining)
            return self._data

    # Unplugging.

    def unplug(self):
        """As a USB adapter pulled out: its by-id name goes, and the port the
        program has open hangs up (reads say end of file or EIO)."""
        if self._master is None:
            return
        if self._link and os.path.lexists(self._link):
            os.unlink(self._link)
        # Told to stop before it is woken, so that it sees the stop however
        # its select and this interleave.
        with self._lock:
            self._stopping = True
            self._lock.notify_all()
        os.write(self._wake_write, b"x")
        self._reader.join()
        os.close(self._master)
        os.close(self._slave)
        os.close(self._wake_read)
        os.close(self._wake_write)
        self._master = self._slave = None

    def remove_link(self):
        """Only the by-id name goes: the port stays as it was."""
        os.unlink(self._link)

    def plug_in(self):
        """A new pseudo-terminal, the by-id link (if any) pointed at it."""
        self._master, self._slave = os.openpty()
        tty.setraw(self._slave)
        self.pts = os.ttyname(self._slave)
        self._wake_read, self._wake_write = os.pipe()
        self._stopping = False
        self._pending = b""
        if self._link:
            staged = self._link + ".new"
            os.symlink(self.pts, staged)
            os.replace(staged, self._link)
        self._reader = threading.Thread(target=self._serve, daemon=True)
        self._reader.start()

    def close(self):
        self.unplug()

    def _serve(self):
        while True:
            with self._lock:
                while self._paused and not self._stopping:
                    self._lock.wait()
                if self._stopping:
                    return
            ready, _, _ = select.select([self._master, self._wake_read], [], [])
            if self._wake_read in ready:
                os.read(self._wake_read, 64)
                continue
            try:
                chunk = os.read(self._master, 65536)
            except OSError:
                return
            if not chunk:
                return
            self._received(chunk)

    def _received(self, chunk):
        with self._lock:
            self._data += chunk
            self._log.append(("received", chunk))
            self._pending += chunk
            self._lock.notify_all()
            found = None
            for rule in self._rules:
                if rule[0] in self._pending:
                    found = rule
                    self._pending = self._pending.split(rule[0], 1)[1]
                    break
        if found:
            _, reply, gap, delay = found
            # The device's own pace, in its own thread: the answer may come
            # after the reader has taken the next request.
            threading.Thread(target=self._reply, args=(reply, gap, delay), daemon=True).start()

    def _reply(self, reply, gap, delay):
        try:
            if delay:
                time.sleep(delay)
            pieces = [reply[i:i + 1] for i in range(len(reply))] if gap else [reply]
            for index, piece in enumerate(pieces):
                if index and gap:
                    time.sleep(gap)
                with self._lock:
                    self._log.append(("sent", piece))
                os.write(self._master, piece)
        except OSError:
            pass  # unplugged meanwhile


class TcpStandIn:
    """A device on the network at `address` ("tcp://127.0.0.1:PORT"): it
    echoes every byte back (`echo=True`) or only records it."""

    def __init__(self, echo=True):
        self.echo = echo
        self.connections = 0
        self._data = b""
        self._lock = threading.Condition()
        self._server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(4)
        self.port = self._server.getsockname()[1]
        self.address = "tcp://127.0.0.1:%d" % self.port
        self._peers = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                peer, _ = self._server.accept()
            except OSError:
                return
            with self._lock:
                self.connections += 1
                self._peers.append(peer)
                self._lock.notify_all()
            threading.Thread(target=self._serve, args=(peer,), daemon=True).start()

    def _serve(self, peer):
        while True:
            try:
                chunk = peer.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            with self._lock:
                self._data += chunk
                self._lock.notify_all()
            if self.echo:
                peer.sendall(chunk)

    def data(self):
        with self._lock:
            return self._data

    def wait(self, predicate, timeout=15):
        deadline = time.monotonic() + timeout
        with self._lock:
            while not predicate(self._data):
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError("the stand-in got %r" % self._data[-200:])
                self._lock.wait(remaining)
            return self._data

    def close(self):
        self._server.close()
        with self._lock:
            for peer in self._peers:
                peer.close()


def refusing_address():
    """A loopback address whose port refuses connections: bound, so that
    nothing else takes it while the test runs, but not listening. The socket
    is returned to be kept open meanwhile."""
    held = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    held.bind(("127.0.0.1", 0))
    return "tcp://127.0.0.1:%d" % held.getsockname()[1], held


def silent_address():
    """A loopback address whose listener never takes a connection: its one
    place in the queue is taken by a connection of the stand-in's own, so
    the kernel drops every later one's first packet and the connection
    waits. The sockets are returned to be kept open meanwhile."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    address = listener.getsockname()
    filler = socket.create_connection(address)
    return "tcp://127.0.0.1:%d" % address[1], [listener, filler]
