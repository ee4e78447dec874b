"""Helpers shared by the window, menu and life-cycle end-to-end tests."""
import os
import subprocess
import time

from harness import App, PosServer, test_reports, wait_for, xdotool  # noqa: F401 (re-exported)

SHELL_PAGE = "/shell/page.html"


def start_on(server, path, **kwargs):
    """Starts the program with its start address answering with `path`."""
    server.route("/", '<!doctype html><script>location.replace("%s")</script>' % path)
    app = App(**kwargs).start()
    server.wait_beacon("loaded")
    return app


def start_for_test(test, path=SHELL_PAGE, prepare=None):
    """Gives `test` a loopback POS server (`test.server`, readied by
    `prepare(server)` when given) and the program started on `path`
    (`test.app`), and returns the program's main window; both end with the
    test."""
    test.server = PosServer().start()
    test.addCleanup(test.server.stop)
    if prepare:
        prepare(test.server)
    test.app = start_on(test.server, path)
    test.addCleanup(test.app.cleanup)
    return test.app.window_id()


def window_events(app, name=None):
    events = test_reports(app, "window-event")
    return [e for e in events if name is None or e["event"] == name]



def geometry(window_id):
    out = xdotool("getwindowgeometry", "--shell", window_id)
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return {key.lower(): int(value) for key, value in values.items() if key != "SCREEN"}


def focus(window_id):
    xdotool("windowfocus", "--sync", window_id)
    time.sleep(0.2)


def web_process_pids(pid):
    """WebKit's content processes started by the program."""
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid=,comm="], capture_output=True,
                         text=True).stdout
    children = {}
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3:
            children.setdefault(int(parts[1]), []).append((int(parts[0]), parts[2]))
    found, todo = [], [pid]
    while todo:
        for child, name in children.get(todo.pop(), []):
            todo.append(child)
            if name.startswith("WebKitWebProces"):
                found.append(child)
    return found


def new_files(home):
    """Files in a test home other than the program's data, cache and config."""
    # .dbus holds the session bus address that D-Bus writes when it starts one.
    kept = {"data", "cache", "config", "stderr.log", ".dbus"}
    out = []
    for root, dirs, files in os.walk(home):
        if root == home:
            dirs[:] = [d for d in dirs if d not in kept]
            files = [f for f in files if f not in kept]
        out.extend(os.path.join(root, f) for f in files)
    return out


def visible_windows(app):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.proc.pid)],
                          capture_output=True, text=True).stdout.split()


def page(server, script, timeout=15):
    """Runs `script` in the page and returns its result, exactly once (see
    PosServer.eval)."""
    return server.eval(script, timeout)


def click_element(server, window_id, element_id, button=1):
    """Clicks the middle of a page element with the real pointer."""
    x, y, inner_height = page(server, """
        const r = document.getElementById(%r).getBoundingClientRect();
        return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2), innerHeight]"""
                              % element_id)
    menu_bar = geometry(window_id)["height"] - inner_height
    xdotool("mousemove", "--window", window_id, x, y + menu_bar)
    time.sleep(0.2)
    xdotool("click", button)
