#!/usr/bin/env python3
"""Offline sales through a kill: the program (its end-to-end build, which the
loopback test page can address) and Chromium in app mode record sales on
tests/e2e/pages/storage/sales.html, into IndexedDB (each reported once its
transaction completed) or localStorage (each reported once setItem returned),
until the page has reported N of them; then the program and every process it
started are SIGKILLed at once, it is started again on the same data folder,
and the page counts which reported sales the store still holds. Rounds
alternate the programs and the stores. Writes the raw rounds and their
summary as JSON. Needs a display (run.sh provides Xvfb)."""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "support"))

STORES = ("indexeddb", "localstorage")


def load_average():
    with open("/proc/loadavg") as f:
        return ", ".join(f.read().split()[:3])


class Kavru:
    """The end-to-end program, whose POS address is the loopback server's."""
    name = "kavru-pos"

    def __init__(self, build_dir):
        self.program = os.path.join(build_dir, "tests", "e2e", "kavru-pos-e2e")

    def start(self, harness, home, server, path):
        return harness.App(program=self.program, home=home,
                           env={"KAVRU_E2E_POS_PATH": path}).start()

    def pid(self, app):
        return app.proc.pid

    def stop(self, app):
        app.stop()


class Chromium:
    name = "chromium"

    def __init__(self, executable):
        import startup
        self.executable = executable
        self.flags = startup.CHROMIUM_FLAGS

    def start(self, harness, home, server, path):
        import launch
        env = dict(os.environ)
        env.update(launch.private_folders(home, create=True))
        log = open(os.path.join(home, "chromium.log"), "ab")
        process = subprocess.Popen([self.executable, "--app=" + server.origin + path,
                                    "--user-data-dir=" + os.path.join(home, "chromium"),
                                    *self.flags], env=env, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
        log.close()
        return process

    def pid(self, process):
        return process.pid

    def stop(self, process):
        import processes
        if process.poll() is None:
            process.kill()
        process.wait(timeout=10)
        processes.end(lambda: processes.tree(sessions=[process.pid]), grace=0)


def one_round(harness, offline_sales, program, server, store, sales, pace_ms):
    home = tempfile.mkdtemp(prefix="kavru-bench-storage-")
    try:
        recording = offline_sales.SalesLog(server)
        started = program.start(harness, home, server,
                                offline_sales.sales_path(store, pace_ms=pace_ms))
        try:
            recording.wait_stored(sales)
            killed_at, killed = offline_sales.kill_everything(program.pid(started))
        finally:
            program.stop(started)
        acknowledged = recording.acknowledged()
        counting = offline_sales.SalesLog(server)
        again = program.start(harness, home, server,
                              offline_sales.sales_path(store, action="count"))
        try:
            held = set(counting.wait_held())
        finally:
            program.stop(again)
        # How long before the kill each sale was reported stored, in ms.
        age = {n: 1000 * (killed_at - at) for n, at in acknowledged.items()}
        lost = sorted(n for n in acknowledged if n not in held)
        kept = [n for n in acknowledged if n in held]
        return {"reported": len(acknowledged), "lost": len(lost), "lost_sales": lost,
                "oldest_lost_ms": max((age[n] for n in lost), default=None),
                "newest_kept_ms": min((age[n] for n in kept), default=None),
                "processes_killed": len(killed)}
    finally:
        shutil.rmtree(home, ignore_errors=True)


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values),
            "n": len(values)}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True,
                        help="a build with the end-to-end programs (tests/e2e/kavru-pos-e2e)")
    parser.add_argument("--rounds", type=int, default=5, help="rounds per program and store")
    parser.add_argument("--sales", type=int, nargs="+", default=[160],
                        help="sales reported before the kill: a series of rounds for each")
    parser.add_argument("--pace-ms", type=int, default=25,
                        help="the page's pause between one sale stored and the next")
    parser.add_argument("--only", nargs="*", help="program names to run")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    os.environ["KAVRU_BUILD_DIR"] = args.build_dir
    import harness
    import offline_sales

    programs = [Kavru(args.build_dir)]
    chromium = shutil.which("chromium")
    if chromium:
        programs.append(Chromium(chromium))
    programs = [p for p in programs if not args.only or p.name in args.only]
    began = load_average()
    date = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    raw = {p.name: {store: [] for store in STORES} for p in programs}
    series = [(sales, store) for sales in args.sales for store in STORES]
    failures = []
    with harness.PosServer() as server:
        for round_index in range(args.rounds):
            order = programs[round_index % len(programs):] + programs[:round_index % len(programs)]
            for program in order:
                for sales, store in (series if round_index % 2 == 0 else series[::-1]):
                    try:
                        result = one_round(harness, offline_sales, program, server, store,
                                           sales, args.pace_ms)
                    except (TimeoutError, RuntimeError) as error:
                        failures.append("%s %s: %s" % (program.name, store, error))
                        print(failures[-1], file=sys.stderr)
                        continue
                    result["sales"] = sales
                    raw[program.name][store].append(result)
                    print("round %d %-9s %-12s lost %3d of %d (oldest lost %s ms, newest kept "
                          "%s ms before the kill)" % (
                              round_index, program.name, store, result["lost"],
                              result["reported"],
                              "%.0f" % result["oldest_lost_ms"] if result["lost"] else "-",
                              "%.0f" % result["newest_kept_ms"]
                              if result["newest_kept_ms"] is not None else "-"),
                          file=sys.stderr, flush=True)
    # By program, then store and sales before the kill ("indexeddb 160").
    summaries = {name: {"%s %d" % (store, sales): {
        figure: summary([r[figure] for r in runs if r["sales"] == sales])
        for figure in ("reported", "lost", "oldest_lost_ms", "newest_kept_ms")}
        for store, runs in stores.items() for sales in args.sales
        if any(r["sales"] == sales for r in runs)}
        for name, stores in raw.items()}
    notes = [] if chromium else ["chromium is not installed: no peer figures"]
    with open(args.output, "w") as f:
        json.dump({"date": date, "load_before": began, "load_after": load_average(),
                   "cpus": sorted(os.sched_getaffinity(0)), "rounds": args.rounds,
                   "sales": args.sales, "pace_ms": args.pace_ms,
                   "programs": [p.name for p in programs], "summary": summaries, "raw": raw,
                   "failures": failures, "notes": notes}, f, indent=1)


if __name__ == "__main__":
    main()
