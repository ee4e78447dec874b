"""The customer display's window as seen from outside the program, for its
end-to-end tests and its bench (which is why this imports no harness)."""
import subprocess


def customer_windows():
    """The customer display's visible windows: those of its title whose role
    is the customer display's."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "customer display"],
                         capture_output=True, text=True).stdout
    return [window for window in out.split()
            if '"customer-display"' in subprocess.run(
                ["xprop", "-id", window, "WM_WINDOW_ROLE"], capture_output=True, text=True).stdout]


def window_area(window):
    """(x, y, width, height) of `window`, or None once it is gone."""
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                         capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    try:
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    except (KeyError, ValueError):
        return None
