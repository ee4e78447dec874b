#!/usr/bin/env python3
"""Where start-up time goes: the program, the bare floor window and Chromium in
app mode load the bench's POS page, each pinned to a set of cores, and each
run is cut into phases on one clock, the driver's monotonic one:

  exec (the driver starts the command)
  -> navigation start (the page's time origin)
  -> first request (the page server's own receive time of "/")
  -> response end (Navigation Timing)
  -> DOMContentLoaded (Navigation Timing; its beacon's arrival as well)
  -> load (Navigation Timing; its beacon's arrival as well)
  -> first frame after load (two animation frames after the load event; the
     page's own time and the beacon's arrival, the headline figure)

The page's times are milliseconds since its time origin, a wall-clock
instant: the driver reads the offset between the wall clock and its
monotonic clock at each exec and puts them on the monotonic clock with it.
Memory (footprint, each physical page once) and CPU are read as
startup.py reads them, so that a lever is judged on both figures in the same
runs. Needs a display (run.sh provides Xvfb)."""
import argparse
import json
import os
import platform
import queue
import shutil
import subprocess
import sys
import tempfile
import time

import benchlib
import startup

# Phase boundaries, in order, as keys of a run's "at" (seconds after exec).
MOMENTS = ("navigation_start", "first_request", "response_end", "dom_content_loaded",
           "load", "frame")
PHASES = [("exec", "navigation_start"), ("navigation_start", "first_request"),
          ("first_request", "response_end"), ("response_end", "dom_content_loaded"),
          ("dom_content_loaded", "load"), ("load", "frame")]


def parse_cpu_set(text):
    """"LABEL=CPUS", CPUS as taskset -c takes them."""
    label, cpus = text.split("=", 1)
    return label, cpus


def collect_beacons(server, names, timeout, found):
    """Adds {name: (arrival, value)} to `found` until every one of `names` is
    in it; beacons of other names are kept too, in whatever order they come."""
    deadline = time.monotonic() + timeout
    while not all(n in found for n in names):
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("no %s beacon within %ss" % (
                " or ".join(n for n in names if n not in found), timeout))
        try:
            got, arrived, value = server.beacons.get(timeout=left)
        except queue.Empty:
            continue
        found.setdefault(got, (arrived, value))
    return found


def run_once(server, command, cpus, shader_cache, settle, on_started=None):
    """One run; `on_started(process)` is called once the command runs, and
    what it returns is called with the run's result before the command ends."""
    argv_for, extra_env = command
    folder = tempfile.mkdtemp(prefix="kavru-bench-")
    env = dict(os.environ)
    env.update(benchlib.launch.private_folders(os.path.join(folder, "home"), create=True))
    env["MESA_SHADER_CACHE_DIR"] = shader_cache
    env.update(extra_env)
    argv = ["taskset", "-c", cpus] + argv_for(folder)
    server.drain()
    log = open(os.path.join(folder, "output.log"), "wb")
    wall_before, started = time.time(), time.monotonic()
    process = subprocess.Popen(argv, env=env, stdout=log, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, start_new_session=True)
    wall_offset = wall_before - started
    finish = on_started(process) if on_started else None
    seen = {}
    try:
        beacons = collect_beacons(server, ("dom-content-loaded", "load"), 60, {})
        tree = benchlib.process_tree(process.pid)
        seen.update({pid: s["name"] for pid, s in tree.items()})
        cpu_loaded = benchlib.cpu_seconds(tree)
        collect_beacons(server, ("frame",), 30, beacons)
        loaded = beacons["load"][0]
        time.sleep(max(0.0, loaded + settle - time.monotonic()))
        tree = benchlib.process_tree(process.pid)
        seen.update({pid: s["name"] for pid, s in tree.items()})
        pss, rss, uss = benchlib.memory_kib(tree)
        footprint = benchlib.footprint_kib(tree)
        cpu_settled = benchlib.cpu_seconds(tree)

        marks = beacons["load"][1]["milestones"]
        origin = marks["timeOrigin"]

        def page_time(ms):
            """Seconds after exec of a page time (ms since its time origin)."""
            return (origin + ms) / 1000.0 - wall_offset - started

        served = server.requests_so_far()
        page = next(r for r in served if r[0] == "/")
        at = {"navigation_start": page_time(0.0),
              "first_request": page[1] - started,
              "response_end": page_time(marks["responseEnd"]),
              "dom_content_loaded": page_time(marks["domContentLoadedEventStart"]),
              "load": page_time(marks["loadEventStart"]),
              "frame": page_time(beacons["frame"][1]["t"])}
        arrived = {name: beacons[name][0] - started
                   for name in ("dom-content-loaded", "load", "frame")}
        result = {"at": at, "beacon_arrival": arrived,
                "server_answered": page[2] - started,
                "served": [(path, got - started, done - started) for path, got, done in served],
                "page_request_start": page_time(marks["requestStart"]),
                "frame_s": arrived["frame"], "load_s": arrived["load"],
                "cpu_to_load_s": cpu_loaded, "cpu_after_load_s": cpu_settled - cpu_loaded,
                "pss_mib": pss / 1024, "rss_mib": rss / 1024, "uss_mib": uss / 1024,
                "footprint_mib": footprint / 1024, "processes": len(tree)}
        if finish:
            finish(result, started)
        return result
    finally:
        benchlib.stop_tree(process, seen)
        log.close()
        shutil.rmtree(folder, ignore_errors=True)


FIGURES = ("frame_s", "load_s", "cpu_to_load_s", "cpu_after_load_s", "pss_mib", "uss_mib",
           "footprint_mib", "processes")


def summarise(runs):
    found = {f: benchlib.summary([r[f] for r in runs]) for f in FIGURES}
    for start, end in PHASES:
        values = [r["at"][end] - (r["at"][start] if start != "exec" else 0.0) for r in runs]
        found["phase:%s>%s" % (start, end)] = benchlib.summary(values)
    for moment in MOMENTS:
        found["at:" + moment] = benchlib.summary([r["at"][moment] for r in runs])
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--port", type=int, default=18805)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--settle", type=float, default=3.0,
                        help="seconds after the load beacon at which memory is read")
    parser.add_argument("--cpus", action="append", default=[],
                        help="LABEL=CPUS: the cores each command is pinned to (taskset -c), "
                             "e.g. 2=11,12; one set of runs per option")
    startup.add_command_options(parser)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    cpu_sets = [parse_cpu_set(c) for c in args.cpus] or [("all", "0-%d" % (os.cpu_count() - 1))]
    started_at, load_before = time.time(), os.getloadavg()

    with benchlib.PageServer(args.port) as server:
        available, names = startup.command_set(args.build_dir, server.address, args.only,
                                               args.variant, args.other_build)
        shader_cache = tempfile.mkdtemp(prefix="kavru-bench-shaders-")
        raw = {label: {name: [] for name in names} for label, _ in cpu_sets}
        failures = []
        try:
            # Round 0 warms the page cache and the shader cache; it is not counted.
            for round_index in range(args.runs + 1):
                order = names[round_index % len(names):] + names[:round_index % len(names)]
                for label, cpus in cpu_sets:
                    for name in order:
                        try:
                            result = run_once(server, available[name], cpus, shader_cache,
                                              args.settle)
                        except (TimeoutError, StopIteration, KeyError) as error:
                            failures.append("%s on %s: %r" % (name, label, error))
                            print("%s on %s: %r" % (name, label, error), file=sys.stderr)
                            continue
                        if round_index:
                            raw[label][name].append(result)
                        print("round %d cores %s %-28s request %.3f load %.3f frame %.3f "
                              "footprint %.1f MiB" % (
                                  round_index, label, name, result["at"]["first_request"],
                                  result["load_s"], result["frame_s"], result["footprint_mib"]),
                              file=sys.stderr, flush=True)
        finally:
            shutil.rmtree(shader_cache, ignore_errors=True)

    summaries = {label: {name: summarise(runs) for name, runs in by_name.items() if runs}
                 for label, by_name in raw.items()}
    with open(args.output, "w") as f:
        json.dump({"runs": args.runs, "settle_s": args.settle, "commands": names,
                   "cpu_sets": dict(cpu_sets),
                   "driver_cpus": ",".join(str(c) for c in sorted(os.sched_getaffinity(0))),
                   "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime(started_at)),
                   "load_before": load_before, "load_after": os.getloadavg(),
                   "argv": {n: available[n][0]("<run folder>") for n in names},
                   "env": {n: available[n][1] for n in names},
                   "summary": summaries, "raw": raw, "failures": failures,
                   "python": platform.python_version()}, f, indent=1)


if __name__ == "__main__":
    main()
