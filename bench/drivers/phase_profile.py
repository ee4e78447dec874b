#!/usr/bin/env python3
"""Which process and thread spends each start-up phase's time: runs commands
as phases.py does (pinned to a set of cores, the same phase boundaries) and
reads, every few milliseconds, how long each thread of the command's tree and
of the X server has run (/proc/<pid>/task/<tid>/schedstat, nanoseconds). Each
phase then gets the CPU time of every process and thread name within it,
against the phase's own length. Sampling costs the driver's cores, not the
command's: run the driver on others (run.sh pins it so). Needs a display."""
import argparse
import collections
import json
import os
import sys
import tempfile
import threading
import time

import benchlib
import phases
import startup


def x_server_pid():
    """The X server of this display (Xvfb, as xvfb-run starts it)."""
    display = os.environ.get("DISPLAY", "")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if argv and os.path.basename(argv[0]) in (b"Xvfb", b"Xorg") and \
                display.encode() in argv:
            return int(entry)
    return None


def thread_times(pids):
    """{(process name, thread name): run time in seconds} of every thread of
    `pids`; thread names as the kernel has them (WebKit names its threads)."""
    found = collections.Counter()
    for pid in pids:
        try:
            with open("/proc/%d/comm" % pid) as f:
                process = f.read().strip()
            tids = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for tid in tids:
            try:
                with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                    name = f.read().strip()
                with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                    ran = int(f.read().split()[0]) / 1e9
            except (OSError, ValueError, IndexError):
                continue
            # Worker pools name every thread alike but for a number.
            found[(process, name.rstrip("0123456789:") or name)] += ran
    return found


class Sampler:
    """Reads the thread times of a command's tree (and the X server) every
    `interval` seconds on a thread of its own, from the command's start."""

    def __init__(self, process, interval, x_server):
        self.process = process
        self.interval = interval
        self.x_server = x_server
        self.samples = []  # (monotonic time, Counter)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            pids = set(benchlib.process_tree(self.process.pid))
            if self.x_server:
                pids.add(self.x_server)
            self.samples.append((time.monotonic(), thread_times(pids)))
            self._stop.wait(self.interval)

    def stop(self):
        self._stop.set()
        self._thread.join()

    def at(self, moment):
        """A copy of the thread times of the last sample at or before
        `moment` (the first sample, taken as the command starts, for a moment
        before it)."""
        before = [counts for when, counts in self.samples if when <= moment]
        chosen = before[-1] if before else self.samples[0][1]
        return collections.Counter(chosen)


def by_phase(sampler, result, started):
    """{phase: {"length_s", "cpu_s": {process/thread: s}}} of one run."""
    at = dict(result["at"], exec=0.0)
    found = {}
    for start, end in phases.PHASES:
        spent = sampler.at(started + at[end])
        spent.subtract(sampler.at(started + at[start]))
        found["%s>%s" % (start, end)] = {
            "length_s": at[end] - at[start],
            "cpu_s": {"%s/%s" % key: value for key, value in spent.items() if value > 0.0005}}
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--port", type=int, default=18805)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--interval", type=float, default=0.004,
                        help="seconds between two reads of the thread times")
    parser.add_argument("--cpus", action="append", default=[],
                        help="LABEL=CPUS: the cores each command is pinned to")
    startup.add_command_options(parser)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    cpu_sets = [phases.parse_cpu_set(c) for c in args.cpus] or [("all", "0-%d" % (os.cpu_count() - 1))]
    x_server = x_server_pid()

    with benchlib.PageServer(args.port) as server:
        available, names = startup.command_set(args.build_dir, server.address, args.only,
                                               args.variant, args.other_build)
        shader_cache = tempfile.mkdtemp(prefix="kavru-bench-shaders-")
        raw = {label: {name: [] for name in names} for label, _ in cpu_sets}
        for round_index in range(args.runs + 1):
            for label, cpus in cpu_sets:
                for name in names:
                    samplers = []

                    def on_started(process):
                        samplers.append(Sampler(process, args.interval, x_server))

                        def finish(result, started):
                            samplers[0].stop()
                            result["phases"] = by_phase(samplers[0], result, started)
                        return finish

                    try:
                        result = phases.run_once(server, available[name], cpus, shader_cache, 1.0,
                                                 on_started)
                    except (TimeoutError, StopIteration, KeyError) as error:
                        print("%s on %s: %r" % (name, label, error), file=sys.stderr)
                        continue
                    finally:
                        for sampler in samplers:
                            sampler.stop()
                    if round_index:
                        raw[label][name].append(result)
                    print("round %d cores %s %s frame %.3f" % (round_index, label, name,
                                                                result["frame_s"]),
                          file=sys.stderr, flush=True)

    # Medians over the runs, per phase and thread.
    summary = {}
    for label, by_name in raw.items():
        for name, runs in by_name.items():
            if not runs:
                continue
            table = summary.setdefault(label, {}).setdefault(name, {})
            for phase in runs[0]["phases"]:
                threads = sorted({t for r in runs for t in r["phases"][phase]["cpu_s"]})
                table[phase] = {
                    "length_s": benchlib.summary([r["phases"][phase]["length_s"] for r in runs]),
                    "cpu_s": {t: benchlib.summary([r["phases"][phase]["cpu_s"].get(t, 0.0)
                                                   for r in runs]) for t in threads}}
    with open(args.output, "w") as f:
        json.dump({"runs": args.runs, "interval_s": args.interval, "cpu_sets": dict(cpu_sets),
                   "commands": names, "summary": summary, "raw": raw}, f, indent=1)


if __name__ == "__main__":
    main()
