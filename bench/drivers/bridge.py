#!/usr/bin/env python3
"""Bridge round trip in the real web view: the program's invoke of a
dispatched and a refused command over the custom-scheme transport and over
the message channel, against the floor window's bare echo over the same two
transports. Needs a display (run.sh provides Xvfb)."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

import benchlib

# The bridge's channel-fetch command: the one command that is dispatched.
CHANNEL_FETCH_COMMAND = "plugin:__KAVRU_CHANNEL__|fetch"  # kChannelFetchCommand
REFUSED_COMMAND = "plugin:webview|print"


def page_headers(query):
    # Cross-origin isolation gives the page a fine timer (without it the web
    # view rounds performance.now() to the millisecond).
    headers = [("Cross-Origin-Opener-Policy", "same-origin"),
               ("Cross-Origin-Embedder-Policy", "require-corp")]
    # Blocks the custom scheme for fetch(), so that the bridge moves to its
    # message channel; the floor's message series does not fetch at all.
    if query.get("phase") == ["message"]:
        headers.append(("Content-Security-Policy", "connect-src 'self'"))
    return headers


# The program's own process tuning (shell/gtk/performance_tuning.cpp) given to
# the floor window too, so that the two differ by the bridge logic alone and
# not by how the page is painted.
FLOOR_RENDERING = {"WEBKIT_DISABLE_COMPOSITING_MODE": "1", "GTK_OVERLAY_SCROLLING": "0",
                   "GDK_GL": "disable"}


def measure(server, argv, extra_env, timeout):
    folder = tempfile.mkdtemp(prefix="kavru-bench-bridge-")
    env = dict(os.environ)
    env.update(benchlib.launch.private_folders(os.path.join(folder, "home"), create=True))
    env.update(extra_env)
    server.drain()
    log = open(os.path.join(folder, "output.log"), "wb")
    process = subprocess.Popen(argv, env=env, stdout=log, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, start_new_session=True)
    seen = {}
    try:
        reports = []
        before = {}
        for _ in ("scheme", "message"):
            _, report = server.wait_beacon("result", timeout)
            tree = benchlib.process_tree(process.pid)
            seen.update({pid: s["name"] for pid, s in tree.items()})
            # CPU seconds of each process over this phase (the first phase
            # includes start-up and load).
            now = {pid: s["cpu_ticks"] / benchlib.CLOCK_TICKS for pid, s in tree.items()}
            report["cpu_s"] = {}
            for pid, seconds in now.items():
                name = tree[pid]["name"]
                report["cpu_s"][name] = report["cpu_s"].get(name, 0) + seconds - before.get(pid, 0)
            before = now
            reports.append(report)
        return reports
    finally:
        benchlib.stop_tree(process, seen)
        log.close()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--port", type=int, default=18805)
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--bursts", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=3,
                        help="launches of each program, alternated; their samples are pooled")
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    query = urllib.parse.urlencode({"phase": "scheme", "count": args.count, "bursts": args.bursts,
                                    "dispatched": CHANNEL_FETCH_COMMAND, "refused": REFUSED_COMMAND})
    page_dir = os.path.join(benchlib.PAGE_DIR, "bridge")
    programs = {
        "floor": ([os.path.join(args.build_dir, "bench", "bench-floor-window"), None, "--echo"],
                  FLOOR_RENDERING),
        "kavru-pos": ([os.path.join(args.build_dir, "bench", "kavru-pos-bench")], {}),
    }
    reports = {name: [] for name in programs}
    notes = ["the floor window runs with %s, as the program sets for itself without a GPU" %
             " ".join("%s=%s" % item for item in FLOOR_RENDERING.items())]
    with benchlib.PageServer(args.port, page_dir, query, page_headers) as server:
        for round_index in range(args.rounds):
            for name, (argv, extra_env) in programs.items():
                argv = [server.address if part is None else part for part in argv]
                try:
                    reports[name] += measure(server, argv, extra_env, args.timeout)
                except TimeoutError as error:
                    notes.append("%s: %s" % (name, error))
                print("bridge: round %d %s done" % (round_index, name), file=sys.stderr, flush=True)

    pooled = {}
    cpu = {}
    for name, phases in reports.items():
        for report in phases:
            if "error" in report:
                notes.append("%s, %s phase: %s" % (name, report["phase"], report["error"]))
                continue
            transport = "custom scheme" if report["phase"] == "scheme" else "message channel"
            resolution = "%s timer resolution %.1f µs" % (name, report["timer_resolution_us"])
            if resolution not in notes:
                notes.append(resolution)
            if transport == "message channel":
                for process_name, seconds in report["cpu_s"].items():
                    cpu.setdefault(name, {}).setdefault(process_name, []).append(round(seconds, 2))
            for series in report["results"]:
                key = (name, transport, series["name"], series["mode"])
                entry = pooled.setdefault(key, {"samples": [], "reply": series["reply"],
                                                "launch_medians": []})
                entry["samples"] += series["samples"]
                entry["launch_medians"].append(benchlib.percentile(series["samples"], 0.5))

    floors = {}
    results = []
    for (name, transport, series_name, mode), entry in pooled.items():
        figures = {"median_us": benchlib.percentile(entry["samples"], 0.5),
                   "p99_us": benchlib.percentile(entry["samples"], 0.99),
                   "launch_medians_us": entry["launch_medians"]}
        if name == "floor":
            floors["%s, %s" % (transport, mode)] = figures
        else:
            results.append(dict(figures, name="%s over the %s" % (series_name, transport),
                                mode=mode, reply=entry["reply"],
                                floor="%s, %s" % (transport, mode)))
    with open(args.output, "w") as f:
        json.dump({"count": args.count, "bursts": args.bursts, "rounds": args.rounds,
                   "results": results,
                   "floors": floors, "notes": notes, "message_phase_cpu_s": cpu}, f, indent=1)


if __name__ == "__main__":
    main()
