"""One run at a time installs kavru-pos on this machine. ctest keeps its own
tests apart (their RESOURCE_LOCK), but two test runs, a developer's and
another's from a second tree, share the machine's one package database: each
waits for the other's install to be purged before it installs."""
import fcntl
import os

LOCK = os.path.join("/run/lock" if os.path.isdir("/run/lock") else "/tmp",
                    "kavru-pos-package-tests.lock")


def hold():
    """Waits until no other run installs the package, and returns the held
    lock: closing it lets the next one go."""
    held = open(LOCK, "a")
    fcntl.flock(held, fcntl.LOCK_EX)
    return held
