#!/usr/bin/env python3
"""What the customer display costs in memory: the build with one on two
monitors (its second window shown, its page loaded) and on one monitor (no
second window), the default build on two monitors, and the bare floor window
on the same POS page, alternated in rotating order on one X server with
Xorg's dummy driver, whose second monitor is plugged in and out with RandR
between runs, under openbox. Memory is read once both pages have sent their
load beacon and the tree's PSS has settled. Then, with one program left
running, the second monitor is plugged in and out again and again: how long
until the customer window covers it, until its page has loaded, and until the
window is gone once it is unplugged. Writes the raw runs and their summary as
JSON. Needs the end-to-end test programs (-DKAVRU_BUILD_TESTS=ON)
and a session bus (run.sh runs it under dbus-run-session); starts its own
X server."""
import argparse
import datetime
import json
import os
import platform
import subprocess
import sys
import tempfile
import time

import benchlib

sys.path.insert(0, os.path.join(benchlib.HERE, "..", "..", "tests", "e2e", "support"))
from customer_windows import customer_windows, window_area  # noqa: E402
from dummy_display import DummyDisplay  # noqa: E402
from window_manager import WindowManager  # noqa: E402

CUSTOMER_PAGE = "/customer.html"
CUSTOMER_WITH = "kavru-pos-e2e-customer, 2 monitors"
CASHIER_OUTPUT = "DUMMY0"
CUSTOMER_OUTPUT = "DUMMY1"
# The program's own rendering set-up without a GPU, for the floor variant.
NO_COMPOSITING = {"WEBKIT_DISABLE_COMPOSITING_MODE": "1", "GDK_GL": "disable",
                  "GTK_OVERLAY_SCROLLING": "0"}


def command_table(build_dir, address, port):
    """name -> (argv function, extra environment, monitors, beacons awaited)."""
    e2e = os.path.join(build_dir, "tests", "e2e")
    floor = os.path.join(build_dir, "bench", "bench-floor-window")
    test_env = {"KAVRU_E2E_PORT": str(port), "KAVRU_E2E_CUSTOMER_DISPLAY": CUSTOMER_PAGE}

    def program(name):
        return lambda folder: [os.path.join(e2e, name)]

    return {
        CUSTOMER_WITH: (program("kavru-pos-e2e-customer"), test_env, 2, ("load", "customer-load")),
        "kavru-pos-e2e-customer, 1 monitor": (program("kavru-pos-e2e-customer"), test_env, 1,
                                              ("load",)),
        "kavru-pos-e2e, 2 monitors": (program("kavru-pos-e2e"), test_env, 2, ("load",)),
        "floor, 2 monitors": (lambda folder: [floor, address], {}, 2, ("load",)),
        "floor, compositing off, 2 monitors": (lambda folder: [floor, address], NO_COMPOSITING, 2,
                                               ("load",)),
    }


def set_monitors(display, count, customer_size):
    """The cashier's monitor alone, or the customer's right of it; the pointer
    on the cashier's, where the main window then opens."""
    plugged = any(m[0] == CUSTOMER_OUTPUT for m in display.monitors())
    if count == 2 and not plugged:
        display.plug(CUSTOMER_OUTPUT, *customer_size, right_of=CASHIER_OUTPUT)
    elif count == 1 and plugged:
        display.unplug(CUSTOMER_OUTPUT)
    display.wait_monitors(count)
    subprocess.run(["xdotool", "mousemove", "100", "100"], check=True)


def visible_windows(pid):
    return len(subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                              capture_output=True, text=True).stdout.split())


def settle(launch, reads, within, interval, bound):
    """Reads the tree's PSS every `interval` seconds until the last `reads`
    reads lie within `within` (a fraction) of each other, or `bound` seconds
    passed. Returns (seconds taken, whether it settled, the reads in MiB)."""
    started = time.monotonic()
    history = []
    while True:
        history.append(benchlib.memory_kib(launch.tree())[0] / 1024)
        last = history[-reads:]
        if len(last) == reads and max(last) - min(last) <= within * max(last):
            return time.monotonic() - started, True, history
        if time.monotonic() - started >= bound:
            return time.monotonic() - started, False, history
        time.sleep(interval)


def run_once(server, display, command, args, shader_cache):
    argv_for, extra_env, monitors, beacons = command
    set_monitors(display, monitors, args.customer_monitor)
    server.drain()
    # The GL shader cache is the machine's, kept warm across runs as on a till
    # that has started before.
    env = dict(extra_env, MESA_SHADER_CACHE_DIR=shader_cache)
    with benchlib.Launch(argv_for, env) as launch:
        started = time.monotonic()
        arrived = server.wait_beacons(beacons, args.timeout)
        loaded = max(when for when, _ in arrived.values())
        # The first second after the later load holds its first frames.
        time.sleep(max(0.0, loaded + args.first_read - time.monotonic()))
        settle_s, settled, history = settle(launch, args.stable_reads, args.stable_within,
                                            args.interval, args.bound)
        tree = launch.tree()
        pss, rss, uss = benchlib.memory_kib(tree)
        footprint = benchlib.footprint_kib(tree)
        by_process = {}
        for pid, kib in benchlib.rollup_kib(tree, "Pss").items():
            name = tree[pid]["name"]
            by_process[name] = by_process.get(name, 0) + kib / 1024
        names = sorted(s["name"] for s in tree.values())
        return {"load_s": {name: when - started for name, (when, _) in arrived.items()},
                "settle_s": settle_s, "settled": settled, "pss_reads_mib": history,
                "pss_mib": pss / 1024, "rss_mib": rss / 1024, "uss_mib": uss / 1024,
                "footprint_mib": footprint / 1024, "processes": len(tree),
                "web_processes": sum(n.startswith("WebKitWebProc") for n in names),
                "windows": visible_windows(launch.process.pid), "process_names": names,
                "pss_by_process_mib": by_process}


def customer_window_area():
    """The customer display's visible window as (x, y, width, height), or
    None."""
    for window in customer_windows():
        area = window_area(window)
        if area:
            return area
    return None


def wait_until(predicate, since, timeout, interval=0.01):
    """Seconds from `since` (a monotonic time) to the first poll at which
    `predicate` holds; TimeoutError after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        if predicate():
            return time.monotonic() - since
        if time.monotonic() > deadline:
            raise TimeoutError("not within %ss" % timeout)
        time.sleep(interval)


def plug_cycles(server, build_dir, display, args):
    """One customer build started on the cashier's monitor alone; then
    `args.plugs` times: the customer's monitor plugged in (timed from the
    start of the RandR call that turns it on) until the customer window covers
    it and until its page's load beacon, then unplugged until the window is
    gone. Polled every 10 ms, so each figure is up to that much late."""
    set_monitors(display, 1, args.customer_monitor)
    server.drain()
    argv = [os.path.join(build_dir, "tests", "e2e", "kavru-pos-e2e-customer")]
    env = {"KAVRU_E2E_PORT": str(args.port), "KAVRU_E2E_CUSTOMER_DISPLAY": CUSTOMER_PAGE}
    cycles = []
    with benchlib.Launch(lambda folder: argv, env):
        server.wait_beacons(("load",), args.timeout)
        for _ in range(args.plugs):
            server.drain()
            started = time.monotonic()
            display.plug(CUSTOMER_OUTPUT, *args.customer_monitor, right_of=CASHIER_OUTPUT)
            area = next(m[1:] for m in display.wait_monitors(2) if m[0] == CUSTOMER_OUTPUT)
            shown = wait_until(lambda: customer_window_area() == area, started, args.timeout)
            loaded = server.wait_beacon("customer-load", args.timeout)[0] - started
            started = time.monotonic()
            display.unplug(CUSTOMER_OUTPUT)
            gone = wait_until(lambda: customer_window_area() is None, started, args.timeout)
            cycles.append({"window_s": shown, "page_s": loaded, "gone_s": gone})
            print("plug: window %.3f s, page %.3f s; unplug: gone %.3f s" % (shown, loaded, gone),
                  file=sys.stderr, flush=True)
    return cycles


def load_average():
    with open("/proc/loadavg") as f:
        return ", ".join(f.read().split()[:3])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--port", type=int, default=18805)
    parser.add_argument("--runs", type=int, default=5, help="counted runs per command")
    parser.add_argument("--only", nargs="*", help="command names to run")
    parser.add_argument("--customer-monitor", default="1024x768",
                        help="WIDTHxHEIGHT of the second monitor (the cashier's is 1920x1080)")
    parser.add_argument("--timeout", type=float, default=60, help="seconds to wait for the loads")
    parser.add_argument("--first-read", type=float, default=1.0,
                        help="seconds after the later load beacon of the first PSS read")
    parser.add_argument("--interval", type=float, default=1.0, help="seconds between PSS reads")
    parser.add_argument("--stable-reads", type=int, default=2,
                        help="consecutive PSS reads that must agree")
    parser.add_argument("--stable-within", type=float, default=0.01,
                        help="how far they may be apart, as a fraction")
    parser.add_argument("--bound", type=float, default=30,
                        help="seconds after which memory is read even if PSS still moves")
    parser.add_argument("--plugs", type=int, default=10,
                        help="times the second monitor is plugged in and out under one program")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    args.customer_monitor = tuple(int(v) for v in args.customer_monitor.split("x"))

    began = time.time()
    load_before = load_average()
    display = DummyDisplay((("DUMMY0", 1920, 1080),)).start()
    raw, failures = {}, {}
    plugs, plug_failure = [], None
    try:
        os.environ["DISPLAY"] = display.display
        with WindowManager(), benchlib.PageServer(args.port) as server:
            table = command_table(args.build_dir, server.address, args.port)
            names = [n for n in table if not args.only or n in args.only]
            raw = {name: [] for name in names}
            failures = {name: [] for name in names}
            with tempfile.TemporaryDirectory(prefix="kavru-bench-shaders-") as shader_cache:
                # Round 0 warms the page cache and the shader cache; it is not counted.
                for round_index in range(args.runs + 1):
                    shift = round_index % len(names)
                    for name in names[shift:] + names[:shift]:
                        try:
                            result = run_once(server, display, table[name], args, shader_cache)
                        except TimeoutError as error:
                            failures[name].append(str(error))
                            print("%s: %s" % (name, error), file=sys.stderr, flush=True)
                            continue
                        if round_index:
                            raw[name].append(dict(result, round=round_index))
                        print("round %d %-36s pss %.1f MiB footprint %.1f MiB procs %d (web %d) "
                              "windows %d settled %s in %.1fs" % (
                                  round_index, name, result["pss_mib"], result["footprint_mib"],
                                  result["processes"], result["web_processes"],
                                  result["windows"], result["settled"], result["settle_s"]),
                              file=sys.stderr, flush=True)
            if args.plugs and (not args.only or CUSTOMER_WITH in args.only):
                try:
                    plugs = plug_cycles(server, args.build_dir, display, args)
                except TimeoutError as error:
                    plug_failure = str(error)
                    print("plug: %s" % error, file=sys.stderr, flush=True)
    finally:
        display.stop()

    figures = ("pss_mib", "rss_mib", "uss_mib", "footprint_mib", "processes", "web_processes",
               "windows", "settle_s")
    summaries = {name: {f: benchlib.summary([r[f] for r in runs]) for f in figures}
                 for name, runs in raw.items() if runs}
    with open(args.output, "w") as f:
        json.dump({"runs": args.runs, "commands": names,
                   "argv": {n: table[n][0]("<run folder>") for n in names},
                   "env": {n: table[n][1] for n in names},
                   "monitors": {n: table[n][2] for n in names},
                   "beacons": {n: list(table[n][3]) for n in names},
                   "cashier_monitor": [1920, 1080], "customer_monitor": list(args.customer_monitor),
                   "settle": {"first_read_s": args.first_read, "interval_s": args.interval,
                              "reads": args.stable_reads, "within": args.stable_within,
                              "bound_s": args.bound},
                   "summary": summaries, "raw": raw, "failures": failures,
                   "plugs": {"raw": plugs, "failure": plug_failure,
                             "summary": {f: benchlib.summary([c[f] for c in plugs])
                                         for f in ("window_s", "page_s", "gone_s")}
                             if plugs else {}},
                   "date": datetime.datetime.fromtimestamp(
                       began, datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
                   "minutes": (time.time() - began) / 60, "load_before": load_before,
                   "load_after": load_average(),
                   "python": platform.python_version()}, f, indent=1)


if __name__ == "__main__":
    main()
