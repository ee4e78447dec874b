"""A stand-in for the POS server that shows every connection made to it, in
order: whether it carried an HTTP request and for what. Until `serve()` it
accepts each connection and closes it at once, so that the program's
reachability checks (a bare connection) and its loads (which then fail) can
be told apart and counted."""
import socket
import threading

from harness import E2E_PORT

PAGE = b"<!doctype html><title>POS test page</title><h1>POS</h1>"


class ConnectionLog:
    def __init__(self, port=E2E_PORT):
        self.port = port
        self.origin = "http://127.0.0.1:%d" % port
        self.connections = []  # in accept order: None (nothing asked) or "GET /path"
        self.serving = False
        self._lock = threading.Lock()
        self._listener = None

    def __enter__(self):
        self._listener = socket.create_server(("127.0.0.1", self.port), reuse_port=False)
        threading.Thread(target=self._accept, daemon=True).start()
        return self

    def __exit__(self, *exc):
        # Wakes the accepting thread, which would otherwise keep the port.
        try:
            self._listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._listener.close()

    def serve(self):
        """From now on, answers each request with a page."""
        with self._lock:
            self.serving = True
            return len(self.connections)

    def _accept(self):
        while True:
            try:
                connection, _ = self._listener.accept()
            except OSError:
                return
            with self._lock:
                index = len(self.connections)
                self.connections.append(None)
                serving = self.serving
            if not serving:
                connection.close()
                continue
            threading.Thread(target=self._answer, args=(connection, index), daemon=True).start()

    def _answer(self, connection, index):
        with connection:
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = connection.recv(4096)
                if not chunk:
                    return
                data += chunk
            method, path = data.split(b" ", 2)[:2]
            with self._lock:
                self.connections[index] = "%s %s" % (method.decode(), path.decode())
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                               b"Content-Length: %d\r\n\r\n%s" % (len(PAGE), PAGE))
