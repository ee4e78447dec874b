#!/usr/bin/env python3
"""Scanner bursts: a keyboard-wedge scanner's codes (13 digits and Enter)
typed by xdotool into the focused barcode field of the point-of-sale page,
in the program, the bare floor window in both rendering modes and Chromium,
alternated. Modes of the page: a plain field, and a field whose keydown
listener takes printable keys itself (appending to its value, with
setRangeText(), or through editing with execCommand("insertText")). Per scan is the page's time from a
scan's first key to its Enter; late is how long after the last key was typed
the page received the last Enter. With a warm-up, the page first takes a
number of scans typed by page script over many pages, as in the shift soak,
so that the burst meets a web process grown as in a shift. Writes the raw
bursts and their summary as JSON. Needs a display (run.sh provides Xvfb)."""
import argparse
import json
import subprocess
import sys
import time

import benchlib
import startup

MODES = ("plain", "handled", "rangetext", "inserttext")
DEFAULT_MODES = ("plain", "handled")


def codes(count, seed):
    """`count` distinct 13-digit codes."""
    return ["%013d" % (4780000000000 + seed * 1000 + index * 7919) for index in range(count)]


def keystrokes(typed, delay_ms):
    """One xdotool command typing each code and Return, `delay_ms` apart
    (digits are key names of their own)."""
    out = ["key", "--delay", str(delay_ms)]
    for code in typed:
        out += list(code) + ["Return"]
    return out


def click_field(window, ready):
    """Clicks the middle of the page's field: the view fills the bottom of the
    window, below whatever the window puts above it."""
    geometry = dict(line.split("=", 1) for line in subprocess.run(
        ["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True,
        check=True).stdout.split())
    top = int(geometry["HEIGHT"]) - ready["viewHeight"]
    subprocess.run(["xdotool", "mousemove", "--window", window, str(round(ready["x"])),
                    str(round(top + ready["y"])), "click", "1"], check=True)


def cpu_by_process(before, after):
    out = {}
    for pid, stat in after.items():
        spent = (stat["cpu_ticks"] - before.get(pid, {"cpu_ticks": 0})["cpu_ticks"])
        out[stat["name"]] = out.get(stat["name"], 0) + spent / benchlib.CLOCK_TICKS
    return out


# Warm-up pages hold as many scans and check-outs as a page of the soak.
WARM_UP_SCANS_PER_PAGE = 100
WARM_UP_CHECKOUTS_PER_PAGE = 5
WARM_UP_SCANS_PER_FRAME = 5


def start_query(mode, scans, warm_up):
    """The page's address: the scanner page itself, or warm-up pages (typed
    by page script) that end on it."""
    if not warm_up:
        return "scanner=%s&scans=%d" % (mode, scans)
    return "soak=0&batches=%d&scans=%d&checkouts=%d&perframe=%d&then=%s&thenscans=%d" % (
        max(1, warm_up // WARM_UP_SCANS_PER_PAGE), WARM_UP_SCANS_PER_PAGE,
        WARM_UP_CHECKOUTS_PER_PAGE, WARM_UP_SCANS_PER_FRAME, mode, scans)


def web_process_kib(tree, field):
    """`field` of smaps_rollup summed over the tree's web processes."""
    return sum(kib for pid, kib in benchlib.rollup_kib(tree, field).items()
               if tree[pid]["name"].startswith("WebKitWebProc"))


def burst(server, command, mode, scans, delay_ms, seed, settle, warm_up, rest):
    argv_for, extra_env = command
    server.root_query = start_query(mode, scans, warm_up)
    server.drain()
    with benchlib.Launch(argv_for, extra_env) as launch:
        _, ready = server.wait_beacon("ready", 60 + warm_up * 0.5)
        window = benchlib.launch.visible_window(launch.process.pid, 30)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        click_field(window, ready)
        # Typing starts once the page rests, as a cashier's first scan does;
        # the cost of the page at rest is read over the end of the wait.
        time.sleep(settle - rest)
        resting = launch.tree()
        rest_started = time.monotonic()
        time.sleep(rest)
        typed = codes(scans, seed)
        before = launch.tree()
        idle = sum(cpu_by_process(resting, before).values()) / (time.monotonic() - rest_started)
        pss_mib = benchlib.memory_kib(before)[0] / 1024
        anonymous_mib = sum(benchlib.rollup_kib(before, "Anonymous").values()) / 1024
        web_anonymous_mib = web_process_kib(before, "Anonymous") / 1024
        web_pss_mib = web_process_kib(before, "Pss") / 1024
        started = time.time()
        subprocess.run(["xdotool"] + keystrokes(typed, delay_ms), check=True)
        finished = time.time()
        _, report = server.wait_beacon("scans", 120)
        cpu = cpu_by_process(before, launch.tree())
    got = [scan["value"] for scan in report["scans"]]
    per_scan = [scan["enter"] - scan["first"] for scan in report["scans"]]
    return {"per_scan_ms": per_scan, "late_ms": report["scans"][-1]["enter"] - finished * 1000,
            "typing_ms": (finished - started) * 1000, "exact": got == typed,
            "wrong": [[want, seen] for want, seen in zip(typed, got) if want != seen],
            "cpu_s": cpu, "idle_cpu_share": idle, "pss_mib": pss_mib,
            "anonymous_mib": anonymous_mib, "web_process_pss_mib": web_pss_mib,
            "web_process_anonymous_mib": web_anonymous_mib}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--port", type=int, default=18805)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--scans", type=int, default=20)
    parser.add_argument("--delay", type=int, default=2, help="milliseconds between keys")
    parser.add_argument("--settle", type=float, default=4.0,
                        help="seconds between the click on the field and the first key")
    parser.add_argument("--rest", type=float, default=None,
                        help="seconds at the end of the settle time over which the CPU at rest "
                             "is read (default: half of it)")
    parser.add_argument("--warm-up", type=int, default=0,
                        help="scans typed by page script before the burst, %d per page"
                             % WARM_UP_SCANS_PER_PAGE)
    parser.add_argument("--modes", nargs="*", choices=MODES, default=list(DEFAULT_MODES),
                        help="the page's ways of taking the keys")
    startup.add_command_options(parser)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    # What the JSON records is what the bursts used.
    rest = min(args.settle, args.rest if args.rest else args.settle / 2)

    with benchlib.PageServer(args.port) as server:
        available, names = startup.command_set(args.build_dir, server.address, args.only,
                                               args.variant, args.other_build)
        raw = {name: {mode: [] for mode in args.modes} for name in names}
        failures = []
        for round_index in range(args.rounds):
            order = names[round_index % len(names):] + names[:round_index % len(names)]
            for name in order:
                for mode in args.modes:
                    try:
                        result = burst(server, available[name], mode, args.scans, args.delay,
                                       round_index, args.settle, args.warm_up, rest)
                    except (TimeoutError, subprocess.CalledProcessError) as error:
                        failures.append("%s, %s, round %d: %s" % (name, mode, round_index, error))
                        print("scanner: %s" % failures[-1], file=sys.stderr, flush=True)
                        continue
                    raw[name][mode].append(result)
                    print("scanner: round %d %-28s %-10s per scan %.0f ms late %.0f ms, at rest "
                          "%.3f cores, web process %.0f MiB anonymous%s" % (
                        round_index, name, mode, benchlib.percentile(result["per_scan_ms"], 0.5),
                        result["late_ms"], result["idle_cpu_share"],
                        result["web_process_anonymous_mib"],
                        "" if result["exact"] else " NOT EXACT"),
                        file=sys.stderr, flush=True)

    summary = {}
    for name, modes in raw.items():
        for mode, bursts in modes.items():
            if not bursts:
                continue
            samples = [v for b in bursts for v in b["per_scan_ms"]]
            summary.setdefault(name, {})[mode] = {
                "per_scan_ms": benchlib.percentile(samples, 0.5),
                "per_scan_p90_ms": benchlib.percentile(samples, 0.9),
                "late_ms": benchlib.summary([max(0.0, b["late_ms"]) for b in bursts]),
                "typing_ms": benchlib.percentile([b["typing_ms"] for b in bursts], 0.5),
                "cpu_s": benchlib.percentile([sum(b["cpu_s"].values()) for b in bursts], 0.5),
                "idle_cpu_share": benchlib.percentile([b["idle_cpu_share"] for b in bursts], 0.5),
                "pss_mib": benchlib.percentile([b["pss_mib"] for b in bursts], 0.5),
                "anonymous_mib": benchlib.percentile([b["anonymous_mib"] for b in bursts], 0.5),
                "web_process_anonymous_mib": benchlib.summary(
                    [b["web_process_anonymous_mib"] for b in bursts]),
                "exact": all(b["exact"] for b in bursts), "bursts": len(bursts)}
    with open(args.output, "w") as f:
        json.dump({"rounds": args.rounds, "scans": args.scans, "delay_ms": args.delay,
                   "settle_s": args.settle, "rest_s": rest,
                   "warm_up_scans": args.warm_up, "modes": args.modes,
                   "commands": names,
                   "env": {n: available[n][1] for n in names},
                   "summary": summary, "raw": raw, "failures": failures}, f, indent=1)


if __name__ == "__main__":
    main()
