"""A real window manager on the test's X display (Xvfb has none), for tests
that look at what happens to the window: maximised, minimised, full screen,
moved. Openbox is small and follows the EWMH conventions that GTK speaks."""
import os
import signal
import subprocess
import tempfile
import time


def _root_property(name):
    return subprocess.run(["xprop", "-root", name], capture_output=True, text=True).stdout


class WindowManager:
    """Starts openbox and waits until it manages the screen; ends it by its
    process id."""

    def __init__(self):
        self.proc = None

    def __enter__(self):
        if "_NET_SUPPORTING_WM_CHECK(WINDOW)" in _root_property("_NET_SUPPORTING_WM_CHECK"):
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
            while "_NET_SUPPORTING_WM_CHECK(WINDOW)" not in _root_property(
                    "_NET_SUPPORTING_WM_CHECK"):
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
