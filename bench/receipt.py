"""Receipt printing, timed: from window.print() to the job accepted by the
print server, and from the raw command to the bytes at the printer, for a
typical 40-line receipt, beside `lp` of the same PDF to the same queue.

Needs a build with the tests (the receipt test program), a display and a
session bus:

    dbus-run-session -- xvfb-run -a python3 bench/receipt.py --build-dir build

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
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from print_server import Printer, PrintServer  # noqa: E402

RECEIPT_LINES = 40


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--output")
    args = parser.parse_args()
    os.environ["KAVRU_BUILD_DIR"] = os.path.abspath(args.build_dir)
    import harness  # noqa: E402  (reads KAVRU_BUILD_DIR)
    import test_receipt_print  # noqa: E402

    cups = PrintServer().start()
    printer = Printer()
    socket_printer = Printer()
    server = harness.PosServer().start()
    app = None
    try:
        cups.add_queue("receipts", printer)
        server.route("/", test_receipt_print.receipt_page(RECEIPT_LINES))
        env = dict(cups.env(), KAVRU_E2E_RECEIPT_PRINTER="receipts")
        app = harness.App(program=harness.program_path("kavru-pos-e2e-receipt"), env=env).start()
        server.wait_beacon("loaded")
        runs = {"window.print() to job accepted": [], "raw command to bytes at printer (CUPS)": [],
                "lp of the same PDF to job accepted": [],
                "lp of the same PDF to bytes at printer": []}
        pdf = None
        for _ in range(args.runs):
            seen = len(printer.received)
            took = server.eval("""const t = performance.now(); await window.print();
                                  return performance.now() - t;""", timeout=90, app=app)
            runs["window.print() to job accepted"].append(took)
            pdf = printer.wait(seen + 1, timeout=60)[-1]
            time.sleep(1.1)  # apart, as a cashier's prints are
            seen = len(printer.received)
            start = time.monotonic()
            server.eval("""await window.__KAVRU_INTERNALS__.invoke('plugin:receipt|print_raw',
                               new Uint8Array(2048).fill(0x41)); return true""", app=app)
            printer.wait(seen + 1, timeout=60)
            runs["raw command to bytes at printer (CUPS)"].append((time.monotonic() - start) * 1000)
        with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
            f.write(pdf)
            f.flush()
            for _ in range(args.runs):
                seen = len(printer.received)
                start = time.monotonic()
                subprocess.run(["lp", "-d", "receipts", "-o", "raw", f.name], check=True,
                               env=dict(os.environ, **cups.env()), capture_output=True)
                runs["lp of the same PDF to job accepted"].append((time.monotonic() - start) * 1000)
                printer.wait(seen + 1, timeout=60)
                runs["lp of the same PDF to bytes at printer"].append(
                    (time.monotonic() - start) * 1000)
        app.cleanup()
        # The same raw command to a socket printer, where the promise settles
        # once the printer has read everything.
        env = dict(cups.env(), KAVRU_E2E_RECEIPT_PRINTER=socket_printer.address())
        app = harness.App(program=harness.program_path("kavru-pos-e2e-receipt"), env=env).start()
        server.wait_beacon("loaded")
        runs["raw command to bytes at printer (socket)"] = [
            server.eval("""const t = performance.now();
                await window.__KAVRU_INTERNALS__.invoke('plugin:receipt|print_raw',
                    new Uint8Array(2048).fill(0x41));
                return performance.now() - t;""", app=app) for _ in range(args.runs)]
    finally:
        if app:
            app.cleanup()
        server.stop()
        printer.close()
        socket_printer.close()
        cups.cleanup()
    report = {name: {"median_ms": round(statistics.median(values), 1),
                     "runs_ms": [round(v, 1) for v in values]} for name, values in runs.items()}
    text = json.dumps(report, indent=2)
    print(text)
    if args.output:
        with open(args.output, "w") as f:
            f.write(text + "\n")


if __name__ == "__main__":
    main()
