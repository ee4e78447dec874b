#!/usr/bin/env python3
"""What an update costs the till: the time from the fleet till deciding to
restart into a new version (the page said no sale is open and the keys were
quiet) to the till back on the sale's page, against a plain restart of the
program (SIGTERM, its end, a new start on the same data folder, the same
page). Both come back on the same page with its stored data, and both are
measured on one clock (CLOCK_MONOTONIC: the program's own report of its
decision, and this driver's receipt of the page's load beacon).

The fleet test program stands in for the installed one: a copy in a folder
of the driver's own, replaced as a package manager replaces it. Its pauses
are zero, so the decision comes at the first check after the replacement;
what is timed starts at that decision. Runs alternate, the first round
uncounted. Writes the runs and their medians as JSON. Needs a display."""
import argparse
import datetime
import json
import os
import shutil
import signal
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "support"))


PAGE = """<!doctype html><title>Sale</title>
<script src="/harness/remote.js"></script>
<script>
  fetch("/beacon/loaded", {method: "POST", body: JSON.stringify({
    href: location.href, cart: localStorage.getItem("cart")})});
</script><p>Sale</p>"""
SALE = "/sale/42"
INVOKE = "return await window.__KAVRU_INTERNALS__.invoke(%s);"


def on_sale_page(server, app):
    server.navigate(SALE, app=app)
    loaded = server.wait_beacon("loaded", timeout=60)
    assert loaded["href"].endswith(SALE), loaded
    server.eval("localStorage.setItem('cart', 'non 2'); return 1", app=app)


def back_on_sale_page(server):
    """The time the sale's page said it loaded (a start page on the way there
    may say so too, or be left before it can)."""
    while True:
        loaded = server.wait_beacon("loaded", timeout=60)
        at = time.monotonic()
        if loaded["href"].endswith(SALE):
            break
    assert loaded["href"].endswith(SALE) and loaded["cart"] == "non 2", loaded
    return at


def update_round(server, source, folder):
    program = os.path.join(folder, "kavru-pos")
    os.makedirs(os.path.join(folder, "home"))
    shutil.copy2(source, program)
    app = App(program=program, test_program=True,
              home=os.path.join(folder, "home"),
              env={"KAVRU_E2E_UPDATE_PAUSES": "0,0,0"}).start()
    try:
        server.wait_beacon("loaded", timeout=60)
        on_sale_page(server, app)
        server.eval(INVOKE % "'plugin:till|sale_open', {open: false}", app=app)
        fresh = program + ".dpkg-new"
        shutil.copy2(source, fresh)
        os.rename(fresh, program)
        decided = wait_for(lambda: [c for c in test_reports(app, "update-check")
                                    if c["restart"]], timeout=60)[0]["at_ms"] / 1000.0
        try:
            return back_on_sale_page(server) - decided
        except TimeoutError:
            sys.stderr.write(app.stderr()[-4000:])
            raise
    finally:
        app.cleanup()


def plain_round(server, source, folder):
    home = os.path.join(folder, "home")
    os.makedirs(home)
    app = App(program=source, home=home).start()
    try:
        server.wait_beacon("loaded", timeout=60)
        on_sale_page(server, app)
        # The page the till comes back on is the start page for a plain
        # restart; the till's own page is what both must reach.
        server.route("/", PAGE.replace("<p>Sale</p>",
                                       "<script>location.replace(%r)</script>" % SALE))
        began = time.monotonic()
        app.proc.send_signal(signal.SIGTERM)
        app.proc.wait(timeout=60)
    finally:
        app.cleanup()
    again = App(program=source, home=home).start()
    try:
        return back_on_sale_page(server) - began
    finally:
        again.cleanup()
        server.route("/", PAGE)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True, help="a build with its tests")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    os.environ["KAVRU_BUILD_DIR"] = args.build_dir
    global App, PosServer, program_path, test_reports, wait_for
    from harness import App, PosServer, program_path, test_reports, wait_for
    load_before = os.getloadavg()[0]
    source = program_path("kavru-pos-e2e-fleet")
    server = PosServer().start()
    server.route("/", PAGE)
    server.route(SALE, PAGE)
    runs = {"update restart": [], "plain restart": []}
    try:
        for round_number in range(args.runs + 1):
            for name, measure in (("update restart", update_round),
                                  ("plain restart", plain_round)):
                folder = tempfile.mkdtemp(prefix="kavru-bench-update-")
                try:
                    seconds = measure(server, source, folder)
                finally:
                    shutil.rmtree(folder, ignore_errors=True)
                server.drain_beacons()
                if round_number:
                    runs[name].append(seconds)
    finally:
        server.stop()
    medians = {name: statistics.median(values) for name, values in runs.items()}
    with open(args.output, "w") as f:
        json.dump({"date": datetime.datetime.now(datetime.timezone.utc).strftime(
                       "%Y-%m-%d %H:%M UTC"),
                   "cpus": sorted(os.sched_getaffinity(0)),
                   "load_before": round(load_before, 2),
                   "load_after": round(os.getloadavg()[0], 2),
                   "runs": runs, "median_s": medians,
                   "min_s": {n: min(v) for n, v in runs.items()},
                   "max_s": {n: max(v) for n, v in runs.items()}}, f, indent=2)
    for name, value in medians.items():
        print("%s: median %.3f s (%.3f-%.3f)" % (name, value, min(runs[name]), max(runs[name])))


if __name__ == "__main__":
    main()
