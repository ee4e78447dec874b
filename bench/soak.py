#!/usr/bin/env python3
"""A shift at the till: the point-of-sale page takes 20,000 scans, 1,000
ticket check-outs and 200 navigations in the program, and the PSS of every
process of its tree and the tree's anonymous memory (which, unlike PSS and
USS, does not move with what other programs on the machine map) are sampled
after each batch (one batch per page). The scans are typed by page script
(keydown events on the handled barcode field, a few scans per frame), not by
the X server: 20,000 scans at a scanner's pace would take over ten minutes of
typing alone. Writes the samples and the growth figures as JSON. Needs a
display (run.sh provides Xvfb)."""
import argparse
import json
import os
import sys
import time

import benchlib
import startup


def run(server, command, batches, scans, checkouts, per_frame, timeout):
    argv_for, extra_env = command
    server.root_query = "soak=0&batches=%d&scans=%d&checkouts=%d&perframe=%d" % (
        batches, scans, checkouts, per_frame)
    server.drain()
    samples = []
    started = time.monotonic()
    with benchlib.Launch(argv_for, extra_env) as launch:
        for batch in range(batches):
            _, report = server.wait_beacon("batch", timeout)
            tree = launch.tree()
            pss = benchlib.rollup_kib(tree, "Pss")
            samples.append({"batch": report["batch"], "scans": (batch + 1) * scans,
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


def figures(samples, scans, baseline_scans):
    base = next(s for s in samples if s["scans"] >= baseline_scans)
    end = samples[-1]
    largest = max(((name, mib, s["scans"]) for s in samples for name, mib in s["processes"].items()),
                  key=lambda item: item[1])
    return {"baseline_scans": base["scans"], "baseline_pss_mib": base["tree_pss_mib"],
            "end_pss_mib": end["tree_pss_mib"],
            "growth": end["tree_pss_mib"] / base["tree_pss_mib"] - 1,
            "anonymous_growth": end["tree_anonymous_mib"] / base["tree_anonymous_mib"] - 1,
            "peak_tree_pss_mib": max(s["tree_pss_mib"] for s in samples),
            "largest_process": largest[0].split("[")[0], "largest_process_mib": largest[1],
            "largest_process_at_scans": largest[2], "minutes": end["seconds"] / 60}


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
                        help="LABEL=kavru-pos:VAR=VALUE,...: also run with these settings")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    batches = args.navigations
    per_batch = args.scans // batches
    with benchlib.PageServer(args.port) as server:
        available, names = startup.command_set(args.build_dir, server.address, ["kavru-pos"],
                                               args.variant)
        results = {}
        for name in names:
            command = available[name]
            samples = run(server, command, batches, per_batch, args.checkouts // batches,
                          args.per_frame, args.batch_timeout)
            results[name] = {"env": command[1], "samples": samples,
                             "figures": figures(samples, per_batch, args.baseline_scans)}
            print("soak: %s %s" % (name, json.dumps(results[name]["figures"])), file=sys.stderr,
                  flush=True)
            # Written after each command: a shift of several commands takes
            # hours, and one cut short keeps what was measured.
            with open(args.output, "w") as f:
                json.dump({"scans": batches * per_batch,
                           "checkouts": batches * (args.checkouts // batches),
                           "navigations": batches,
                           "driven_by": "page script, %d scans per frame" % args.per_frame,
                           "results": results}, f, indent=1)


if __name__ == "__main__":
    main()
