#!/usr/bin/env python3
"""A shift at the till: the point-of-sale page takes 20,000 scans, 1,000
ticket check-outs and 200 navigations in the program, and the PSS of every
process of its tree and the tree's anonymous memory (which, unlike PSS and
USS, does not move with what other programs on the machine map) are sampled
after each batch (one batch per page). The scans are typed by page script
(keydown events on the handled barcode field, a few scans per frame), not by
the X server: 20,000 scans at a scanner's pace would take over ten minutes of
typing alone. Writes the samples and the growth figures as JSON. Needs a
display (run.sh provides Xvfb).

With --order, the commands run one after another in that order, a name
given twice running twice (the repeat of the floor measures the noise of the
figures), so that the program, the bare window and Chromium share one run of
the machine."""
import argparse
import json
import os
import sys
import time

import benchlib
import startup


def run(server, command, batches, scans, checkouts, per_frame, timeout, bridge_calls=True,
        fetches=0):
    argv_for, extra_env = command
    server.root_query = "soak=0&batches=%d&scans=%d&checkouts=%d&perframe=%d%s%s" % (
        batches, scans, checkouts, per_frame, "" if bridge_calls else "&bridgecalls=0",
        "&fetches=%d" % fetches if fetches else "")
    server.drain()
    samples = []
    started = time.monotonic()
    with benchlib.Launch(argv_for, extra_env) as launch:
        for batch in range(batches):
            _, report = server.wait_beacon("batch", timeout)
            tree = launch.tree()
            pss = benchlib.rollup_kib(tree, "Pss")
            samples.append({"batch": report["batch"], "scans": (batch + 1) * scans,
                            "bridge": {key: report.get(key) for key in
                                       ("bridge", "emitted", "delivered")},
                            "seconds": time.monotonic() - started,
                            "tree_pss_mib": sum(pss.values()) / 1024,
                            # Anonymous pages: what the processes allocated themselves,
                            # apart from the libraries' pages, whose share moves with
                            # every other process that maps them.
                            "tree_anonymous_mib":
                                sum(benchlib.rollup_kib(tree, "Anonymous").values()) / 1024,
                            "processes": {"%s[%d]" % (tree[pid]["name"], pid): kib / 1024
                                          for pid, kib in pss.items()}})
            if batch % 10 == 9:
                print("soak: %d scans, tree PSS %.1f MiB" % (samples[-1]["scans"],
                                                             samples[-1]["tree_pss_mib"]),
                      file=sys.stderr, flush=True)
    return samples


def lows(samples, window):
    """The lowest tree anonymous memory of each `window` scans: the troughs of
    the collector's saw-tooth, which show growth that the peaks hide."""
    found = {}
    for s in samples:
        key = (s["scans"] - 1) // window
        found[key] = min(found.get(key, s["tree_anonymous_mib"]), s["tree_anonymous_mib"])
    return [{"scans": (key + 1) * window, "lowest_anonymous_mib": mib}
            for key, mib in sorted(found.items())]


def slope(points):
    """Least-squares slope of (x, y) points."""
    mean_x = sum(x for x, _ in points) / len(points)
    mean_y = sum(y for _, y in points) / len(points)
    spread = sum((x - mean_x) ** 2 for x, _ in points)
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / spread if spread else 0.0


def figures(samples, scans, baseline_scans, window=2000):
    base = next(s for s in samples if s["scans"] >= baseline_scans)
    end = samples[-1]
    troughs = lows(samples, window)
    largest = max(((name, mib, s["scans"]) for s in samples for name, mib in s["processes"].items()),
                  key=lambda item: item[1])
    return {"baseline_scans": base["scans"], "baseline_pss_mib": base["tree_pss_mib"],
            "end_pss_mib": end["tree_pss_mib"],
            "growth": end["tree_pss_mib"] / base["tree_pss_mib"] - 1,
            "anonymous_growth": end["tree_anonymous_mib"] / base["tree_anonymous_mib"] - 1,
            "peak_tree_pss_mib": max(s["tree_pss_mib"] for s in samples),
            "largest_process": largest[0].split("[")[0], "largest_process_mib": largest[1],
            "largest_process_at_scans": largest[2], "minutes": end["seconds"] / 60,
            "baseline_anonymous_mib": base["tree_anonymous_mib"],
            "end_anonymous_mib": end["tree_anonymous_mib"],
            "lows_window_scans": window, "lows": troughs,
            # From the first window's trough to the last one's.
            "lows_growth_mib": troughs[-1]["lowest_anonymous_mib"]
                               - troughs[0]["lowest_anonymous_mib"],
            # How fast the troughs climb over the whole shift: one window's
            # trough depends on where the collector's cycle fell in it.
            "lows_slope_mib_per_1000_scans": slope(
                [(low["scans"] / 1000, low["lowest_anonymous_mib"]) for low in troughs]),
            "bridge": {"modes": sorted({str(s["bridge"]["bridge"]) for s in samples}),
                       "emitted": sum(s["bridge"]["emitted"] or 0 for s in samples),
                       "delivered": sum(s["bridge"]["delivered"] or 0 for s in samples)}}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--port", type=int, default=18805)
    parser.add_argument("--scans", type=int, default=20000)
    parser.add_argument("--checkouts", type=int, default=1000)
    parser.add_argument("--navigations", type=int, default=200)
    parser.add_argument("--baseline-scans", type=int, default=1000,
                        help="growth is measured from the first sample after this many scans")
    parser.add_argument("--per-frame", type=int, default=5, help="scans typed per frame")
    parser.add_argument("--batch-timeout", type=float, default=600)
    parser.add_argument("--variant", action="append", default=[],
                        help="LABEL=BASE:VAR=VALUE,...: also run BASE (kavru-pos, floor, "
                             "chromium) with these settings")
    parser.add_argument("--order", nargs="*",
                        help="names to run, in this order, repeats allowed (default: kavru-pos "
                             "then the variants)")
    parser.add_argument("--no-bridge-calls", action="store_true",
                        help="the page calls nothing over the bridge (its scripts stay)")
    parser.add_argument("--page-fetches", type=int, default=0,
                        help="requests the page posts to the server at each load")
    parser.add_argument("--lows-window", type=int, default=2000,
                        help="scans per window of the lowest-point figures")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    batches = args.navigations
    per_batch = args.scans // batches
    with benchlib.PageServer(args.port) as server:
        available, names = startup.command_set(args.build_dir, server.address, ["kavru-pos"],
                                               args.variant)
        if args.order:
            # The peer may be missing (run.sh could not install it); a name
            # that is simply wrong stops the run.
            names = [name for name in args.order if name in available or name != "chromium"]
            if len(names) < len(args.order):
                print("soak: chromium is not installed; its shifts are skipped", file=sys.stderr)
            unknown = [name for name in names if name not in available]
            if unknown:
                parser.error("--order: no command %s" % ", ".join(unknown))
        results = {}
        for name in names:
            command = available[name]
            label = name
            while label in results:
                label = name + " (again)" if label == name else label + " (again)"
            samples = run(server, command, batches, per_batch, args.checkouts // batches,
                          args.per_frame, args.batch_timeout, not args.no_bridge_calls,
                          args.page_fetches)
            results[label] = {"env": command[1], "samples": samples,
                              "figures": figures(samples, per_batch, args.baseline_scans,
                                                 args.lows_window)}
            print("soak: %s %s" % (label, json.dumps(
                {k: v for k, v in results[label]["figures"].items() if k != "lows"})),
                file=sys.stderr, flush=True)
            # Written after each command: a shift of several commands takes
            # hours, and one cut short keeps what was measured.
            with open(args.output, "w") as f:
                json.dump({"scans": batches * per_batch,
                           "checkouts": batches * (args.checkouts // batches),
                           "navigations": batches,
                           "driven_by": "page script, %d scans per frame" % args.per_frame,
                           "bridge_calls": not args.no_bridge_calls,
                           "page_fetches": args.page_fetches,
                           "results": results}, f, indent=1)


if __name__ == "__main__":
    main()
