"""Receipt printing, timed, for a typical 40-line receipt:

- raster path (a printer without a driver): from window.print() to the last
  byte taken by a port-9100 printer, on 80 mm and 58 mm rolls, beside `lp`
  of the same page's PDF through a raw queue to the same printer, and beside
  the time a thermal printer itself takes to feed the strip (about 250 mm/s);
- driver path (a CUPS queue with a driver): from window.print() to the job
  accepted by the print server, beside `lp` of the same PDF;

each with a session bus and without one (a till started outside a desktop
session). Needs a build with the tests (the receipt test program) and a
display:

    xvfb-run -a python3 bench/drivers/receipt.py --build-dir build

Not a test: it prints the medians (and every run) and has no pass or fail."""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# The end-to-end tests' helpers (support/) and the receipt test module.
E2E_DIR = os.path.join(HERE, "..", "..", "tests", "e2e")
sys.path[0:0] = [E2E_DIR, os.path.join(E2E_DIR, "support")]

from escpos_image import decode  # noqa: E402
from print_server import STATUS_FINE, Printer, PrintServer  # noqa: E402

RECEIPT_LINES = 40
THERMAL_MM_PER_S = 250
TIMED_PRINT = """const t = performance.now(); await window.print();
                 return performance.now() - t;"""


def start_app(harness, server, env, bus):
    if not bus:
        env = dict(env, **harness.NO_SESSION_BUS)
    app = harness.App(program=harness.program_path("kavru-pos-e2e-receipt"), env=env).start()
    server.wait_beacon("loaded")
    return app


def median_report(values):
    return {"median_ms": round(statistics.median(values), 1), "runs_ms": [round(v, 1) for v in values]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--output")
    args = parser.parse_args()
    os.environ["KAVRU_BUILD_DIR"] = os.path.abspath(args.build_dir)
    import harness  # noqa: E402  (reads KAVRU_BUILD_DIR)
    import test_receipt_print  # noqa: E402

    cups = PrintServer().start()
    pdf_printer = Printer()
    raster_printer = Printer(status=STATUS_FINE)
    server = harness.PosServer().start()
    runs = {}
    strip_mm = {}
    pdf = None
    try:
        cups.add_queue("driver", pdf_printer, driver="pdf")
        cups.add_queue("raw", raster_printer)
        server.route("/", test_receipt_print.receipt_page(RECEIPT_LINES))
        for bus in (True, False):
            bus_name = "session bus" if bus else "no session bus"
            app = start_app(harness, server, dict(cups.env(), KAVRU_E2E_RECEIPT_PRINTER="driver"), bus)
            try:
                name = "driver path: window.print() to job accepted (%s)" % bus_name
                runs[name] = []
                for _ in range(args.runs):
                    seen = len(pdf_printer.received)
                    runs[name].append(server.eval(TIMED_PRINT, timeout=90, app=app))
                    pdf = pdf_printer.wait(seen + 1, timeout=60)[-1]
            finally:
                app.cleanup()
            for width in (80, 58):
                env = dict(cups.env(), KAVRU_E2E_RECEIPT_PRINTER=raster_printer.address(),
                           KAVRU_E2E_RECEIPT_WIDTH=str(width))
                app = start_app(harness, server, env, bus)
                try:
                    name = "raster path %d mm: window.print() to last byte at printer (%s)" % (
                        width, bus_name)
                    runs[name] = []
                    for _ in range(args.runs):
                        seen = len(raster_printer.received)
                        start = time.monotonic()
                        server.eval(TIMED_PRINT, timeout=90, app=app)
                        data = raster_printer.wait(seen + 1, timeout=60)[-1]
                        runs[name].append((time.monotonic() - start) * 1000)
                    strip_mm[width] = decode(data).height / 8
                finally:
                    app.cleanup()
        with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
            f.write(pdf)
            f.flush()
            lp_env = dict(os.environ, **cups.env())
            accepted, at_printer = [], []
            for _ in range(args.runs):
                seen = len(pdf_printer.received)
                start = time.monotonic()
                subprocess.run(["lp", "-d", "driver", f.name], check=True, env=lp_env,
                               capture_output=True)
                accepted.append((time.monotonic() - start) * 1000)
                seen_raw = len(raster_printer.received)
                start = time.monotonic()
                subprocess.run(["lp", "-d", "raw", "-o", "raw", f.name], check=True, env=lp_env,
                               capture_output=True)
                raster_printer.wait(seen_raw + 1, timeout=60)
                at_printer.append((time.monotonic() - start) * 1000)
                pdf_printer.wait(seen + 1, timeout=60)
            runs["lp of the same PDF to job accepted (driver queue)"] = accepted
            runs["lp of the same PDF through a raw queue to last byte at printer"] = at_printer
    finally:
        server.stop()
        pdf_printer.close()
        raster_printer.close()
        cups.cleanup()
    report = {name: median_report(values) for name, values in runs.items()}
    for width, length in strip_mm.items():
        report["thermal printer feeding the %d mm strip (%.0f mm at %d mm/s)" % (
            width, length, THERMAL_MM_PER_S)] = {"median_ms": round(length / THERMAL_MM_PER_S * 1000, 1)}
    text = json.dumps(report, indent=2)
    print(text)
    if args.output:
        with open(args.output, "w") as f:
            f.write(text + "\n")


if __name__ == "__main__":
    main()
