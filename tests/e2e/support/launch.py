"""Starting a program as a test or a benchmark does: folders of its own, and
its window found by process id. Importing this starts nothing."""
import os
import subprocess
import time


def private_folders(home, create=False):
    """The environment that gives one run HOME and the XDG data, cache and
    config folders below `home`, and settings kept in memory, so that no run
    sees another's website data or settings. `create` makes the folders."""
    env = {
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "GSETTINGS_BACKEND": "memory",
    }
    if create:
        for name in ("HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
            os.makedirs(env[name], exist_ok=True)
    return env


def visible_window(pid, timeout=15, name=None):
    """The first mapped window of process `pid` (whose title matches the
    regular expression `name`, when given), as xdotool's window id."""
    command = ["xdotool", "search", "--onlyvisible", "--pid", str(pid)]
    if name is not None:
        command += ["--name", name]
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(command, capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    raise TimeoutError("no visible window of process %d" % pid)
