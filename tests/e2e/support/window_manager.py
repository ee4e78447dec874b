"""A real window manager on the test's X display (Xvfb has none), for tests
that look at what happens to the window: maximised, minimised, full screen,
moved. Openbox is small and follows the EWMH conventions that GTK speaks."""
import ctypes
import os
import signal
import subprocess
import tempfile
import time


def _root_property(name):
    return subprocess.run(["xprop", "-root", name], capture_output=True, text=True).stdout


def _window_manager_runs():
    """Whether a window manager says so on the root window, and its check
    window still exists: a server that never resets (Xorg with -noreset)
    keeps the property of one that has ended."""
    said = _root_property("_NET_SUPPORTING_WM_CHECK")
    if "_NET_SUPPORTING_WM_CHECK(WINDOW)" not in said:
        return False
    window = said.split()[-1]
    return subprocess.run(["xwininfo", "-id", window], capture_output=True).returncode == 0


class WindowManager:
    """Starts openbox and waits until it manages the screen; ends it by its
    process id."""

    def __init__(self):
        self.proc = None

    def __enter__(self):
        if _window_manager_runs():
            raise RuntimeError("another window manager runs on this display")
        # On a loaded machine openbox has been seen to quit right after it
        # started on a fresh display; a second try is what a person would do.
        errors = []
        for _ in range(3):
            if self._start(errors):
                return self
        raise RuntimeError("openbox did not start: %s" % " | ".join(errors))

    def _start(self, errors):
        with tempfile.TemporaryFile() as log:
            self.proc = subprocess.Popen(["openbox", "--sm-disable"], stdout=log, stderr=log,
                                         start_new_session=True)
            deadline = time.time() + 20
            while not _window_manager_runs():
                if self.proc.poll() is not None or time.time() > deadline:
                    self.__exit__()
                    log.seek(0)
                    errors.append("exit status %s, said %r" % (
                        self.proc.returncode, log.read().decode(errors="replace").strip()))
                    return False
                time.sleep(0.1)
            return True

    def __exit__(self, *exc):
        if self.proc and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(timeout=10)


class UnderAWindowManager:
    """Mixed into a test case ahead of its base: one window manager runs for
    the whole class."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.window_manager = WindowManager().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.window_manager.__exit__()
        super().tearDownClass()


def window_states(window_id):
    """The window's _NET_WM_STATE atoms without their prefix, e.g.
    {"MAXIMIZED_VERT", "HIDDEN"}."""
    out = subprocess.run(["xprop", "-id", str(window_id), "_NET_WM_STATE"], capture_output=True,
                         text=True, check=True).stdout
    if "=" not in out:
        return set()
    return {atom.strip().replace("_NET_WM_STATE_", "") for atom in out.split("=", 1)[1].split(",")
            if atom.strip()}


MAXIMISED = {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def ask_window_manager(window_id, message, *data):
    """Sends the window manager the EWMH request `message` about the window,
    as a pager or the window's own menu would: "_NET_CLOSE_WINDOW", or
    "_NET_WM_STATE" with (0, "_NET_WM_STATE_FULLSCREEN") to leave full screen.
    Names among `data` are sent as their atoms."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("no X display %r" % os.environ.get("DISPLAY"))
    try:
        event = _Event()
        event.client.type = 33  # ClientMessage
        event.client.send_event = 1
        event.client.window = int(window_id)
        event.client.message_type = x11.XInternAtom(display, message.encode(), 0)
        event.client.format = 32
        for i, value in enumerate(data):
            event.client.data[i] = (x11.XInternAtom(display, value.encode(), 0)
                                    if isinstance(value, str) else value)
        # SubstructureNotifyMask | SubstructureRedirectMask: what a window
        # manager listens for on the root window.
        mask = (1 << 19) | (1 << 20)
        if not x11.XSendEvent(display, x11.XDefaultRootWindow(display), 0, mask,
                              ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)
