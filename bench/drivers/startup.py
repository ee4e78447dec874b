#!/usr/bin/env python3
"""Start-up and memory: the program, the bare floor window and Chromium in app
mode load the same point-of-sale page from a loopback server; runs alternate,
each with fresh data and cache folders. Writes the raw runs and their summary
as JSON. Needs a display (run.sh provides Xvfb)."""
import argparse
import json
import os
import platform
import shutil
import subprocess
import sys
import tempfile
import time

import benchlib

CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync"]


def program_path(build_dir):
    """The program as a build's bench folder has it."""
    return os.path.join(build_dir, "bench", "kavru-pos-bench")


def commands(build_dir, address):
    """name -> function(run folder) returning the argument vector."""
    found = {
        "kavru-pos": lambda folder: [program_path(build_dir)],
        "floor": lambda folder: [os.path.join(build_dir, "bench", "bench-floor-window"), address],
    }
    chromium = shutil.which("chromium")
    if chromium:
        found["chromium"] = lambda folder: [chromium, "--app=" + address,
                                            "--user-data-dir=" + os.path.join(folder, "chromium"),
                                            *CHROMIUM_FLAGS]
    return found


def parse_variant(text, available):
    """"LABEL=BASE:VAR=VALUE,VAR=VALUE": BASE run with those environment
    settings, reported as LABEL."""
    label, rest = text.split("=", 1)
    base, _, settings = rest.partition(":")
    extra = dict(item.split("=", 1) for item in settings.split(",") if item)
    return label, (available[base][0], extra)


def add_command_options(parser):
    """The options that choose the commands: see command_set."""
    parser.add_argument("--only", nargs="*", help="command names to run")
    parser.add_argument("--variant", action="append", default=[],
                        help="LABEL=BASE:VAR=VALUE,...: also run BASE with these settings")
    parser.add_argument("--other-build", action="append", default=[],
                        help="LABEL=BUILD_DIR: also run the program of another build (its "
                             "bench/kavru-pos-bench), e.g. yesterday's next to today's")


def parse_other_build(text):
    label, build_dir = text.split("=", 1)
    program = program_path(build_dir)
    return label, (lambda folder: [program], {})


def command_set(build_dir, address, only, variant_texts, other_builds=()):
    """The commands to run ({name: (argv function, extra environment)}) and
    their names in order: the chosen ones (all without `only`), the variants,
    then the programs of other builds."""
    available = {name: (argv_for, {}) for name, argv_for in commands(build_dir, address).items()}
    variants = dict(parse_variant(v, available) for v in variant_texts)
    variants.update(parse_other_build(b) for b in other_builds)
    names = [n for n in available if not only or n in only] + list(variants)
    available.update(variants)
    return available, names


def run_once(server, command, shader_cache, settle):
    argv_for, extra_env = command
    folder = tempfile.mkdtemp(prefix="kavru-bench-")
    env = dict(os.environ)
    env.update(benchlib.launch.private_folders(os.path.join(folder, "home"), create=True))
    # The GL shader cache is the machine's, not the program's: kept warm across
    # runs as on a till that has started before (a cold one adds seconds once).
    env["MESA_SHADER_CACHE_DIR"] = shader_cache
    env.update(extra_env)
    argv = argv_for(folder)
    server.drain()
    log = open(os.path.join(folder, "output.log"), "wb")
    started = time.monotonic()
    process = subprocess.Popen(argv, env=env, stdout=log, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, start_new_session=True)
    seen = {}
    try:
        loaded, _ = server.wait_beacon("load", 60)
        tree = benchlib.process_tree(process.pid)
        seen.update({pid: s["name"] for pid, s in tree.items()})
        cpu_loaded = benchlib.cpu_seconds(tree)
        try:
            painted, _ = server.wait_beacon("frame", 30)
            frame = painted - started
        except TimeoutError:
            frame = None
        # The first second after load holds the first frame's painting; what
        # follows until the settle point is the cost of a page at rest.
        time.sleep(max(0.0, loaded + 1.0 - time.monotonic()))
        rest_started = time.monotonic()
        cpu_rest_started = benchlib.cpu_seconds(benchlib.process_tree(process.pid))
        time.sleep(max(0.0, loaded + settle - time.monotonic()))
        tree = benchlib.process_tree(process.pid)
        rest_s = time.monotonic() - rest_started
        seen.update({pid: s["name"] for pid, s in tree.items()})
        pss, rss, uss = benchlib.memory_kib(tree)
        footprint = benchlib.footprint_kib(tree)
        cpu_settled = benchlib.cpu_seconds(tree)
        return {"load_s": loaded - started, "frame_s": frame, "cpu_to_load_s": cpu_loaded,
                "cpu_after_load_s": cpu_settled - cpu_loaded,
                "idle_cpu_share": (cpu_settled - cpu_rest_started) / rest_s, "pss_mib": pss / 1024,
                "rss_mib": rss / 1024, "uss_mib": uss / 1024,
                "footprint_mib": footprint / 1024, "processes": len(tree),
                "process_names": sorted(s["name"] for s in tree.values())}
    finally:
        benchlib.stop_tree(process, seen)
        log.close()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--port", type=int, default=18805)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--settle", type=float, default=3.0,
                        help="seconds after the load beacon at which memory is read")
    add_command_options(parser)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    with benchlib.PageServer(args.port) as server:
        available, names = command_set(args.build_dir, server.address, args.only, args.variant,
                                       args.other_build)
        env_of = {name: available[name][1] for name in names}
        shader_cache = tempfile.mkdtemp(prefix="kavru-bench-shaders-")
        raw = {name: [] for name in names}
        failures = {name: [] for name in names}
        try:
            # Round 0 warms the page cache and the shader cache; it is not counted.
            for round_index in range(args.runs + 1):
                # Rotate the order so that no command always runs first.
                order = names[round_index % len(names):] + names[:round_index % len(names)]
                for name in order:
                    try:
                        result = run_once(server, available[name], shader_cache, args.settle)
                    except TimeoutError as error:
                        failures[name].append(str(error))
                        print("%s: %s" % (name, error), file=sys.stderr)
                        continue
                    if round_index:
                        raw[name].append(result)
                    print("round %d %-10s load %.3fs frame %s pss %.0f MiB procs %d" % (
                        round_index, name, result["load_s"],
                        "%.3fs" % result["frame_s"] if result["frame_s"] else "-",
                        result["pss_mib"], result["processes"]), file=sys.stderr, flush=True)
        finally:
            shutil.rmtree(shader_cache, ignore_errors=True)

    figures = ("load_s", "frame_s", "cpu_to_load_s", "cpu_after_load_s", "idle_cpu_share", "pss_mib", "rss_mib", "uss_mib", "footprint_mib",
               "processes")
    summaries = {}
    for name, runs in raw.items():
        if runs:
            summaries[name] = {f: benchlib.summary([r[f] for r in runs if r[f] is not None])
                               for f in figures if any(r[f] is not None for r in runs)}
    notes = []
    if "chromium" not in available:
        notes.append("chromium is not installed (apt-get install chromium failed or was skipped): "
                     "no peer figures")
    with open(args.output, "w") as f:
        json.dump({"runs": args.runs, "settle_s": args.settle, "commands": names,
                   "argv": {n: available[n][0]("<run folder>") for n in names},
                   "env": env_of,
                   "summary": summaries, "raw": raw, "failures": failures, "notes": notes,
                   "python": platform.python_version()}, f, indent=1)


if __name__ == "__main__":
    main()
