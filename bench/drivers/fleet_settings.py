#!/usr/bin/env python3
"""What the fleet build's settings file costs at start: the bench program of
a fleet build (-DKAVRU_FLEET=ON) reading its till settings file, against that
of a build with the same settings compiled in (-DKAVRU_SHOP_SETTINGS), both
loading the bench's POS page as the start-up bench does (startup.run_once:
exec to the load beacon, to the first frame after it, CPU time to load).
Runs alternate, side by side in one run, the first round uncounted. Writes
the raw runs, each command's median and spread, and the paired difference
(fleet less compiled in, round by round) as JSON. Needs a display (run.sh
provides Xvfb) and root: the file is trusted only when root owns it."""
import argparse
import json
import os
import platform
import random
import shutil
import statistics
import sys
import tempfile
import time

import benchlib
import startup

FILE = "fleet, settings file"
COMPILED = "settings compiled in"
FIGURES = ("load_s", "frame_s", "cpu_to_load_s")


def spread(values):
    """Median, 10th and 90th percentile, min and max."""
    ordered = sorted(values)

    def percentile(p):
        at = (len(ordered) - 1) * p
        low = int(at)
        high = min(low + 1, len(ordered) - 1)
        return ordered[low] + (ordered[high] - ordered[low]) * (at - low)

    return {"median": statistics.median(ordered), "p10": percentile(0.1),
            "p90": percentile(0.9), "min": ordered[0], "max": ordered[-1], "n": len(ordered)}


def paired(first, second, draws=10000):
    """first[i] - second[i], round by round: its median, with a 95% interval
    of that median from resampling the rounds."""
    differences = [a - b for a, b in zip(first, second)]
    rng = random.Random(1)
    medians = sorted(statistics.median(rng.choices(differences, k=len(differences)))
                     for _ in range(draws))
    out = spread(differences)
    out.update(ci95_low=medians[int(0.025 * draws)], ci95_high=medians[int(0.975 * draws) - 1])
    return out


def trusted_copy(settings):
    """The settings file in a fresh folder only root may write, as
    /etc/kavru-pos/shop.conf would be."""
    folder = tempfile.mkdtemp(prefix="kavru-bench-till-")
    os.chmod(folder, 0o755)
    path = os.path.join(folder, "shop.conf")
    shutil.copyfile(settings, path)
    os.chmod(path, 0o644)
    return folder, path


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--fleet-build", required=True, help="a build with -DKAVRU_FLEET=ON")
    parser.add_argument("--compiled-build", required=True,
                        help="a build with -DKAVRU_SHOP_SETTINGS naming the same file")
    parser.add_argument("--settings", required=True, help="the settings file both are given")
    parser.add_argument("--port", type=int, default=18805,
                        help="the KAVRU_BENCH_PORT both builds were configured with")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--settle", type=float, default=1.5,
                        help="seconds after the load beacon that each run lasts")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("fleet_settings.py: a fleet build trusts only a file root owns; run as root")

    folder, path = trusted_copy(args.settings)
    commands = {
        FILE: (lambda run_folder: [startup.program_path(args.fleet_build)],
               {"KAVRU_BENCH_TILL_SETTINGS": path}),
        COMPILED: (lambda run_folder: [startup.program_path(args.compiled_build)], {}),
    }
    names = [FILE, COMPILED]
    raw = {name: [] for name in names}
    rounds = []
    failures = []
    with open("/proc/loadavg") as f:
        load_before = ", ".join(f.read().split()[:3])
    began = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    shader_cache = tempfile.mkdtemp(prefix="kavru-bench-shaders-")
    try:
        with benchlib.PageServer(args.port) as server:
            for round_index in range(args.runs + 1):
                order = names if round_index % 2 == 0 else names[::-1]
                results = {}
                for name in order:
                    try:
                        results[name] = startup.run_once(server, commands[name], shader_cache,
                                                         args.settle)
                    except TimeoutError as error:
                        failures.append("%s: %s" % (name, error))
                        print(failures[-1], file=sys.stderr)
                        continue
                    print("round %d %-22s load %.3fs frame %s" % (
                        round_index, name, results[name]["load_s"],
                        "%.3fs" % results[name]["frame_s"] if results[name]["frame_s"] else "-"),
                        file=sys.stderr, flush=True)
                # Round 0 warms the page and shader caches; a round counts
                # only whole, so that the differences pair like with like.
                if round_index and len(results) == len(names):
                    for name in names:
                        raw[name].append(results[name])
                    rounds.append(order)
    finally:
        shutil.rmtree(shader_cache, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)
    with open("/proc/loadavg") as f:
        load_after = ", ".join(f.read().split()[:3])

    def series(name, figure):
        return [r[figure] for r in raw[name]]

    summary, difference = {}, {}
    for figure in FIGURES:
        if all(v is not None for name in names for v in series(name, figure)) and raw[FILE]:
            summary[figure] = {name: spread(series(name, figure)) for name in names}
            difference[figure] = paired(series(FILE, figure), series(COMPILED, figure))
    with open(args.output, "w") as f:
        json.dump({"date": began, "load_before": load_before, "load_after": load_after,
                   "cpus": sorted(os.sched_getaffinity(0)), "runs": len(rounds),
                   "settle_s": args.settle, "commands": names,
                   "argv": {n: commands[n][0]("<run folder>") for n in names},
                   "env": {FILE: {"KAVRU_BENCH_TILL_SETTINGS": "<root-owned folder>/shop.conf"},
                           COMPILED: {}},
                   "settings": os.path.relpath(args.settings), "order": rounds,
                   "summary": summary, "fleet_minus_compiled": difference, "raw": raw,
                   "failures": failures, "python": platform.python_version()}, f, indent=1)


if __name__ == "__main__":
    main()
