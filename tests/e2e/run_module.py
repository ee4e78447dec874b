"""Runs one end-to-end test module the way ctest does: under an X server, a
session bus and a loopback port of its own, so that modules can run side by
side, and ends every process the module started before it returns.

    run_module.py [--skipped-exit-code N] <module> [<module or test name>...]

The X server is Xvfb, or Xorg with the dummy video driver (several monitors
that come and go, support/dummy_display.py) for a module that says
`X_SERVER = "xorg-dummy"`.

Exit status: 0 when the tests passed, N when every test was skipped (ctest
then shows the module as skipped, not passed), 1 otherwise.
"""
import argparse
import importlib
import os
import signal
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
# The test modules, and the helpers they import (support/).
sys.path[0:0] = [HERE, os.path.join(HERE, "support")]

import dummy_display  # noqa: E402
import harness  # noqa: E402  (needs the path above; picks this run's port)
import processes  # noqa: E402


def start_x_server():
    """Xvfb on the first free display; it writes the number it took to a pipe
    once it accepts clients, so there is neither a race for the number nor a
    wait for the server."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1920x1080x24", "-nolisten", "tcp"],
                              pass_fds=[write_end], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = pipe.readline().strip()
    if not display:
        raise RuntimeError("Xvfb did not start (status %s)" % server.wait())
    return server, ":" + display


def x_server_of(names):
    """The X server the named modules ask for with X_SERVER, Xvfb by default.
    A module that does not import is left to unittest to report."""
    kinds = set()
    for name in names:
        try:
            module = importlib.import_module(name.split(".")[0])
        except Exception:  # noqa: BLE001  (reported as the run's error)
            continue
        kinds.add(getattr(module, "X_SERVER", "xvfb"))
    if not kinds <= {"xvfb", dummy_display.XORG_DUMMY}:
        raise SystemExit("unknown X_SERVER %s" % ", ".join(sorted(kinds)))
    if len(kinds) > 1:
        raise SystemExit("the modules ask for different X servers: %s" % ", ".join(sorted(kinds)))
    return kinds.pop() if kinds else "xvfb"


def run_tests(names):
    program = unittest.main(module=None, argv=[sys.argv[0], "-v", *names], exit=False)
    return program.result


def exit_status(result, skipped_exit_code):
    if result.failures or result.errors or result.unexpectedSuccesses:
        return 1
    if result.skipped:
        for test, reason in result.skipped:
            print("SKIPPED %s: %s" % (test.id(), reason), file=sys.stderr)
        # A class skipped as a whole counts as one skip and no test run.
        if len(result.skipped) >= result.testsRun:
            return skipped_exit_code
    if result.testsRun == 0:
        print("no test ran", file=sys.stderr)
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--skipped-exit-code", type=int, default=77)
    parser.add_argument("names", nargs="+", metavar="module")
    args = parser.parse_args()

    # ctest ends a run that overstays its time with SIGTERM; clean up then
    # too. unittest records most exceptions as a test error and goes on to
    # the next test, but lets KeyboardInterrupt through.
    def interrupt(*_):
        signal.signal(signal.SIGTERM, signal.SIG_IGN)  # once: let the clean-up finish
        raise KeyboardInterrupt("SIGTERM")

    signal.signal(signal.SIGTERM, interrupt)
    processes.become_subreaper()
    x_server = None
    dummy = None
    status = 1
    try:
        if x_server_of(args.names) == dummy_display.XORG_DUMMY:
            dummy = dummy_display.DummyDisplay().start()
            dummy_display.share(dummy)
            display = dummy.display
        else:
            x_server, display = start_x_server()
        os.environ["DISPLAY"] = display
        os.environ["NO_AT_BRIDGE"] = "1"
        # Whatever the tests start besides the program (a second X client,
        # validators) finds this bus, so nothing autolaunches one through X11.
        with harness.SessionBus() as bus:
            os.environ.update(bus.env())
            status = exit_status(run_tests(args.names), args.skipped_exit_code)
    finally:
        x_pid = x_server.pid if x_server else dummy.pid if dummy else None
        started_by_tests = lambda: processes.alive(processes.descendants() - {x_pid})
        left = started_by_tests()
        if left:
            print("ending processes the tests left running: %s" % processes.describe(left),
                  file=sys.stderr)
        processes.end(started_by_tests)
        if dummy:
            dummy.stop()
        processes.end(lambda: processes.alive(processes.descendants()))
    sys.exit(status)


if __name__ == "__main__":
    main()
