"""Receipt printing, timed, for a typical 40-line receipt page:

- raster path (a printer without a driver): from window.print() to the last
  byte taken by a port-9100 printer, on 80 mm and 58 mm rolls; beside it, in
  the same program and alternated with it, the same receipt printed the way
  printing libraries do it: copied into a hidden frame of the page's own
  origin with document.write and printed by the frame's print(), which
  returns at once, so it is timed from just before that call to the last
  byte;
- driver path (a CUPS queue whose driver passes PDF on to a socket printer):
  from window.print() to the job accepted by the print server, and to the
  last byte at the printer behind the queue;
- Chromium's own silent printing of the same page to the same driver queue
  (`--kiosk --kiosk-printing`, the queue made its default printer, the page
  calling window.print()), from the call to the last byte at that printer;
- `lp` of the program's PDF through the driver queue (to job accepted and to
  the last byte) and through a raw queue, and the time a thermal printer
  itself takes to feed the strip (about 250 mm/s);
- the driver-queue rows twice: through the queue as the print server makes
  it, whose backend first waits for the stand-in printer's SNMP answer that
  never comes, and through a queue to the same printer without that query;
- a restaurant's two printers by role, named in a shop settings file: a
  kitchen ticket (a heading, 6 order lines and a picture of the POS origin)
  printed by print_html on the `kitchen` printer (58 mm), from the call to
  the last byte; then a receipt (window.print(), on the `receipt` printer,
  80 mm) and a ticket started in the same task, each to its last byte at its
  own printer and until both have arrived, beside the two printed one after
  the other (the receipt awaited, then the ticket); Chromium's kiosk
  printing of the same ticket as a page, and, for two printers at once, why
  Chromium has no figure;

the program's rows each with a session bus and without one (a till started
outside a desktop session). Needs a build with the tests (the receipt test
program), a display and, for its row, Chromium:

    xvfb-run -a python3 bench/drivers/receipt.py --build-dir build-bench

Not a test: it prints the medians (and every run) and has no pass or fail.
Every wait has a time-out and the whole run a limit (--time-limit), and the
programs it starts end with it on every path."""
import argparse
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# The end-to-end tests' helpers (support/) and the receipt test module.
E2E_DIR = os.path.join(HERE, "..", "..", "tests", "e2e")
sys.path[0:0] = [E2E_DIR, os.path.join(E2E_DIR, "support")]

import benchlib  # noqa: E402
from escpos_image import decode  # noqa: E402
from print_server import STATUS_FINE, Printer, PrintServer  # noqa: E402

RECEIPT_LINES = 40
THERMAL_MM_PER_S = 250
MM = 72 / 25.4  # points per millimetre
PRINT_WAIT_S = 60
TIMED_PRINT = """const t = performance.now(); await window.print();
                 return performance.now() - t;"""
# The receipt as a printing library copies it: the page's style sheets and
# its body without scripts (the harness's remote control would run again in
# the frame), written into a hidden frame of the same origin and printed by
# the frame. `setup_ms` is the copy, so that the time can start at the call.
FRAME_PRINT = """const t0 = performance.now();
    const body = document.body.cloneNode(true);
    body.querySelectorAll("script, iframe").forEach((e) => e.remove());
    const styles = Array.from(document.querySelectorAll("style"), (s) => s.outerHTML).join("");
    const frame = document.createElement("iframe");
    frame.style.cssText = "position:absolute;width:0;height:0;border:0";
    document.body.appendChild(frame);
    frame.contentDocument.open();
    frame.contentDocument.write('<!doctype html><html><head><meta charset="utf-8">' + styles +
                                "</head><body>" + body.innerHTML + "</body></html>");
    frame.contentDocument.close();
    const t1 = performance.now();
    frame.contentWindow.print();
    const returned = performance.now() - t1;
    frame.remove();
    return {setup_ms: t1 - t0, returned_ms: returned};"""
# Chromium's print() blocks the page until the job has gone to the print
# system: how long is reported beside the row.
PLAIN_PRINT = """const t = performance.now(); window.print();
                 return performance.now() - t;"""
# As the machine's closed network needs: nothing of Chromium's own reaches
# out, so no connection is refused mid-run.
CHROMIUM_FLAGS = ["--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync"]
DRIVER_QUEUE = "driver"
# CUPS's socket backend first asks a printer with a driver for its supply
# levels over SNMP, and the stand-in printer never answers: every job waits
# for that query to time out (about 4 s) before it connects. A second queue
# to the same printer without the query shows the rest of the path.
NO_SNMP_QUEUE = "driver-snmp-off"
QUEUES = ((DRIVER_QUEUE, "driver queue"),
          (NO_SNMP_QUEUE, "driver queue without its SNMP query"))
# A kitchen ticket as a restaurant's POS sends one: the shop's picture from
# the POS origin, the order's heading and its lines, laid out by the program
# at the kitchen printer's width.
LOGO_PATH = "/kitchen-logo.svg"
LOGO = ('<svg xmlns="http://www.w3.org/2000/svg" width="120" height="40">'
        '<rect width="120" height="40" rx="6" fill="black"/>'
        '<circle cx="20" cy="20" r="12" fill="white"/></svg>')
ORDER_LINES = ("2 x Plov", "1 x Lagmon", "3 x Samsa", "1 x Shashlik, lamb",
               "2 x Achichuk salad", "4 x Non")
TICKET_HTML = """<!doctype html><html><head><meta charset="utf-8"><title>Kitchen ticket</title>
<style>
  body { margin: 0; font: 16px sans-serif; }
  img { display: block; margin: 0 auto 6px; }
  h1 { font: bold 20px sans-serif; margin: 0 0 4px; }
  .meta { font-size: 12px; margin-bottom: 6px; }
  .line { padding: 2px 0; border-bottom: 1px dashed black; }
</style></head><body>
<img src="%s" width="120" height="40" alt="">
<h1>Kitchen order 12, table 4</h1>
<div class="meta">12:41, waiter Aziz</div>
%s
</body></html>""" % (LOGO_PATH, "\n".join('<div class="line">%s</div>' % line
                                          for line in ORDER_LINES))
# The same ticket as a page of its own, for Chromium, which prints pages: the
# harness's remote control and the load beacon added before the body ends.
TICKET_PAGE_PATH = "/kitchen-ticket"
TICKET_PAGE = TICKET_HTML.replace("</body>", """<script src="/harness/remote.js"></script>
<script>fetch("/beacon/loaded", {method: "POST", body: JSON.stringify({href: location.href})});</script>
</body>""")
TICKET_WIDTH_MM = 58
RECEIPT_WIDTH_MM = 80
INVOKE_TICKET = "window.__KAVRU_INTERNALS__.invoke('plugin:printer|print_html', " \
    "{printer: 'kitchen', html: %s})" % json.dumps(TICKET_HTML)
TIMED_TICKET = """const t = performance.now(); await %s;
                  return performance.now() - t;""" % INVOKE_TICKET
# Both started in the same task: neither waits for the other to be called.
AT_ONCE = """const t = performance.now();
    const receipt = window.print().then(() => performance.now() - t);
    const ticket = %s.then(() => performance.now() - t);
    const [receipt_ms, ticket_ms] = await Promise.all([receipt, ticket]);
    return {receipt_ms, ticket_ms};""" % INVOKE_TICKET
# The same two, the ticket called only once the receipt's print() settled.
ONE_AFTER_THE_OTHER = """const t = performance.now();
    await window.print();
    const receipt_ms = performance.now() - t;
    await %s;
    return {receipt_ms, ticket_ms: performance.now() - t};""" % INVOKE_TICKET
CHROMIUM_NO_SECOND_PRINTER = (
    "no figure: Chromium's silent printing (--kiosk-printing) prints on its default printer "
    "only; a page cannot name a second printer, and choosing one takes the print dialog, so "
    "there is no like-for-like way to print a receipt and a kitchen ticket on two printers "
    "at once")


class Stopped(Exception):
    """The run's time limit passed, or it was told to stop: raised where the
    run is, so that every program it started is ended on the way out."""


def start_app(harness, server, env, bus):
    if not bus:
        env = dict(env, **harness.NO_SESSION_BUS)
    app = harness.App(program=harness.program_path("kavru-pos-e2e-receipt"), env=env).start()
    server.wait_beacon("loaded", timeout=60)
    return app


def median_report(values, **extra):
    return dict({"median_ms": round(statistics.median(values), 1),
                 "runs_ms": [round(v, 1) for v in values]}, **extra)


def since_ms(start):
    return (time.monotonic() - start) * 1000


def strip_mm(data):
    return decode(data).height / 8


def describe_pdf(facts, origin):
    pages, width, height, text, _ = facts
    said = "%d page%s of %.0f x %.0f mm" % (pages, "" if pages == 1 else "s", width / MM,
                                           height / MM)
    if origin.split("//", 1)[1] in text:  # the footer shows the address without its scheme
        said += ", with the browser's header and footer (date, title, address, page number)"
    return said


def chromium_argv(chromium, folder, address):
    argv = [chromium, "--kiosk", "--kiosk-printing",
            "--user-data-dir=" + os.path.join(folder, "chromium"), *CHROMIUM_FLAGS]
    # Chromium will not start as root with its sandbox; no till runs as root.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        argv.append("--no-sandbox")
    return argv + [address]


def windows_shown():
    """The names of the display's mapped windows: a print dialog would be
    among them."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                           capture_output=True, text=True, timeout=10).stdout.split()
    names = []
    for window in found:
        name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True,
                              text=True, timeout=10).stdout.strip()
        names.append(name or "(unnamed)")
    return names


def what_chromium_did(run, cups, failure):
    """Why there is no figure: the failure, the print server's jobs, the windows on
    the display and what Chromium said about printing."""
    said = [line for line in run.output().splitlines()
            if any(word in line.lower() for word in ("print", "cups", "ppd", "dialog"))]
    jobs = cups._run("lpstat", "-W", "all", "-o", check=False).stdout.strip()
    return "%s; jobs on the print server: %s; windows shown: %s; Chromium said: %s" % (
        failure, jobs or "none", ", ".join(windows_shown()) or "none",
        " | ".join(said[-8:]) or "nothing about printing")


def time_chromium(server, cups, printer, queue, runs, pdf_facts, path="/"):
    """Chromium printing the page at `path` silently to `queue`: the runs, or
    what it did instead."""
    chromium = shutil.which("chromium")
    if not chromium:
        return {"outcome": "not measured: chromium is not installed"}
    # The default printer as a till's shell would have it: LPDEST (and
    # PRINTER) name the queue, on the bench's own print server.
    env = dict(cups.env(), LPDEST=queue, PRINTER=queue)
    address = server.origin + path
    times, returned, facts = [], [], None
    with benchlib.Launch(lambda folder: chromium_argv(chromium, folder, address), env) as run:
        try:
            server.wait_beacon("loaded", timeout=60)
        except TimeoutError:
            run.tree()
            return {"outcome": "not measured: the page did not load in Chromium within 60 s (%s)"
                    % run.output()[-500:]}
        for _ in range(runs):
            seen = len(printer.received)
            start = time.monotonic()
            try:
                returned.append(server.eval(PLAIN_PRINT, timeout=PRINT_WAIT_S))
                data = printer.wait(seen + 1, timeout=PRINT_WAIT_S)[-1]
            except (TimeoutError, RuntimeError) as e:
                run.tree()
                return {"outcome": "not measured: " + what_chromium_did(run, cups, e)}
            times.append(since_ms(start))
            facts = facts or pdf_facts(data)
        run.tree()
    return median_report(times, detail="printed %s; print() blocked the page for %.0f ms "
                         "(median)" % (describe_pdf(facts, server.origin), statistics.median(returned)))


def time_program_to_queue(harness, server, cups, printer, queue, bus, runs):
    """The program printing the page to a driver's queue: window.print() to
    the job accepted and to the last byte at the printer behind the queue,
    and the last PDF printed."""
    app = start_app(harness, server, dict(cups.env(), KAVRU_E2E_RECEIPT_PRINTER=queue), bus)
    try:
        accepted, at_printer = [], []
        for _ in range(runs):
            seen = len(printer.received)
            start = time.monotonic()
            accepted.append(server.eval(TIMED_PRINT, timeout=90, app=app))
            pdf = printer.wait(seen + 1, timeout=PRINT_WAIT_S)[-1]
            at_printer.append(since_ms(start))
    finally:
        app.cleanup()
    return accepted, at_printer, pdf


def time_lp(cups, printer, queue, pdf, runs, options=()):
    """`lp` of `pdf` to `queue`: to the job accepted and to the last byte at
    `printer`."""
    with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
        f.write(pdf)
        f.flush()
        env = dict(os.environ, **cups.env())
        accepted, at_printer = [], []
        for _ in range(runs):
            seen = len(printer.received)
            start = time.monotonic()
            subprocess.run(["lp", "-d", queue, *options, f.name], check=True, env=env,
                           capture_output=True, timeout=PRINT_WAIT_S)
            accepted.append(since_ms(start))
            printer.wait(seen + 1, timeout=PRINT_WAIT_S)
            at_printer.append(since_ms(start))
    return accepted, at_printer


def served_promptly(body, content_type):
    """A route that answers with TCP_NODELAY, as a shop's web server does.
    The stand-in server writes a response's headers and its body apart, and
    on a connection kept alive from an earlier request the body then waits
    for the client's delayed acknowledgement (about 40 ms): every ticket
    fetches its picture again, and that wait would be counted as the
    program's."""
    def answer(handler):
        handler.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        handler._send(200, body, content_type)
    return answer


def arrivals(start, *waits):
    """For each (printer, count): how long after `start` its `count`-th print
    had arrived, each waited for on a thread of its own so that the one that
    comes last does not hold back the other's time."""
    times = [None] * len(waits)
    failures = []

    def wait(index, printer, count):
        try:
            printer.wait(count, timeout=PRINT_WAIT_S)
            times[index] = since_ms(start)
        except TimeoutError as e:
            failures.append(e)
    threads = [threading.Thread(target=wait, args=(i, *w), daemon=True)
               for i, w in enumerate(waits)]
    for thread in threads:
        thread.start()
    return threads, times, failures


def joined(threads, times, failures):
    for thread in threads:
        thread.join(PRINT_WAIT_S + 5)
    if failures or None in times:
        raise TimeoutError("not every print arrived: %s" % (failures or "a wait did not end"))
    return times


def describe_ticket(data):
    from test_printers_by_role import dark_rows  # imports the harness: once main has set it up
    raster = decode(data)
    return "a strip of %.0f mm, %d dots wide, the picture %d dot rows deep" % (
        raster.height / 8, raster.width, dark_rows(raster))


def time_two_printers(harness, server, folder, bus, runs):
    """The restaurant's program, with a receipt and a kitchen printer: the
    ticket alone, then a receipt and a ticket at once, then the two one after
    the other, alternated run by run. Each time starts just before the page
    is handed its script and stops at the last byte at the stand-in."""
    from test_printers_by_role import settings_text
    receipt_printer = Printer(status=STATUS_FINE)
    kitchen_printer = Printer(status=STATUS_FINE)
    path = os.path.join(folder, "shop-%s.conf" % ("bus" if bus else "no-bus"))
    with open(path, "w") as f:
        f.write(settings_text({"receipt": (receipt_printer.address(), RECEIPT_WIDTH_MM, None),
                               "kitchen": (kitchen_printer.address(), TICKET_WIDTH_MM, None)}))
    times = {key: [] for key in ("ticket", "ticket_settled", "at_once_receipt", "at_once_ticket",
                                 "at_once_both", "at_once_page", "after_receipt", "after_ticket",
                                 "after_both", "after_page")}
    facts = {}
    try:
        app = start_app(harness, server, {"KAVRU_E2E_SHOP_SETTINGS": path}, bus)
        try:
            for _ in range(runs):
                kitchen_seen = len(kitchen_printer.received)
                start = time.monotonic()
                times["ticket_settled"].append(server.eval(TIMED_TICKET, timeout=90, app=app))
                data = kitchen_printer.wait(kitchen_seen + 1, timeout=PRINT_WAIT_S)[-1]
                times["ticket"].append(since_ms(start))
                facts["ticket"] = data
                for key, script in (("at_once", AT_ONCE), ("after", ONE_AFTER_THE_OTHER)):
                    waits = ((receipt_printer, len(receipt_printer.received) + 1),
                             (kitchen_printer, len(kitchen_printer.received) + 1))
                    start = time.monotonic()
                    pending = arrivals(start, *waits)
                    settled = server.eval(script, timeout=90, app=app)
                    receipt_ms, ticket_ms = joined(*pending)
                    times[key + "_receipt"].append(receipt_ms)
                    times[key + "_ticket"].append(ticket_ms)
                    times[key + "_both"].append(max(receipt_ms, ticket_ms))
                    times[key + "_page"].append(settled)
                facts["receipt"] = receipt_printer.received[-1]
                facts["ticket_again"] = kitchen_printer.received[-1]
        finally:
            app.cleanup()
    finally:
        receipt_printer.close()
        kitchen_printer.close()
    return times, facts


def two_printer_rows(report, times, facts, bus_name):
    ticket = describe_ticket(facts["ticket"])
    receipt_strip = "a strip of %.0f mm" % strip_mm(facts["receipt"])

    def page_said(key, what):
        return statistics.median(r[what] for r in times[key + "_page"])
    report["kitchen ticket %d mm: print_html to last byte at printer (%s)" % (
        TICKET_WIDTH_MM, bus_name)] = median_report(
            times["ticket"], detail="%s; print_html settled on the page after %.0f ms (median)" % (
                ticket, statistics.median(times["ticket_settled"])))
    for key, how in (("at_once", "at once (started in the same task)"),
                     ("after", "one after the other (receipt awaited, then ticket)")):
        report["two printers %s: receipt, window.print() to last byte at the %d mm receipt "
               "printer (%s)" % (how, RECEIPT_WIDTH_MM, bus_name)] = median_report(
                   times[key + "_receipt"], detail="%s; print() settled on the page after %.0f ms "
                   "(median)" % (receipt_strip, page_said(key, "receipt_ms")))
        report["two printers %s: kitchen ticket, print_html to last byte at the %d mm kitchen "
               "printer (%s)" % (how, TICKET_WIDTH_MM, bus_name)] = median_report(
                   times[key + "_ticket"], detail="%s; print_html settled on the page after %.0f "
                   "ms (median)" % (describe_ticket(facts["ticket_again"]),
                                    page_said(key, "ticket_ms")))
        report["two printers %s: until both have arrived (%s)" % (how, bus_name)] = \
            median_report(times[key + "_both"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--output")
    parser.add_argument("--time-limit", type=int, default=1200,
                        help="seconds after which the run stops, cleaning up")
    args = parser.parse_args()
    os.environ["KAVRU_BUILD_DIR"] = os.path.abspath(args.build_dir)
    import harness  # noqa: E402  (reads KAVRU_BUILD_DIR)
    import test_receipt_print  # noqa: E402

    def stop(signum, _):
        raise Stopped("the receipt bench ran past its %d s limit" % args.time_limit
                      if signum == signal.SIGALRM else "the receipt bench was stopped")
    signal.signal(signal.SIGALRM, stop)
    signal.signal(signal.SIGTERM, stop)
    signal.alarm(args.time_limit)

    cups = PrintServer().start()
    pdf_printer = Printer()
    raster_printer = Printer(status=STATUS_FINE)
    server = harness.PosServer().start()
    folder = tempfile.mkdtemp(prefix="kavru-receipt-bench-")
    report = {}
    strips = {}
    ticket_strip = None
    try:
        cups.add_queue(DRIVER_QUEUE, pdf_printer, driver="pdf")
        cups.add_queue(NO_SNMP_QUEUE, pdf_printer, driver="pdf")
        cups._run("lpadmin", "-p", NO_SNMP_QUEUE, "-v", pdf_printer.address() + "/?snmp=false")
        cups.add_queue("raw", raster_printer)
        server.route("/", test_receipt_print.receipt_page(RECEIPT_LINES))
        server.routes[LOGO_PATH] = served_promptly(LOGO, "image/svg+xml")
        server.route(TICKET_PAGE_PATH, TICKET_PAGE)
        for bus in (True, False):
            bus_name = "session bus" if bus else "no session bus"
            for queue, queue_name in QUEUES:
                accepted, at_printer, pdf = time_program_to_queue(
                    harness, server, cups, pdf_printer, queue, bus, args.runs)
                printed = "printed " + describe_pdf(test_receipt_print.pdf_facts(pdf), server.origin)
                if queue == DRIVER_QUEUE:
                    report["driver path: window.print() to job accepted (%s)" % bus_name] = \
                        median_report(accepted)
                report["driver path: window.print() to last byte at the printer behind the %s (%s)"
                       % (queue_name, bus_name)] = median_report(at_printer, detail=printed)
            for width in (80, 58):
                env = dict(cups.env(), KAVRU_E2E_RECEIPT_PRINTER=raster_printer.address(),
                           KAVRU_E2E_RECEIPT_WIDTH=str(width))
                app = start_app(harness, server, env, bus)
                try:
                    page, frame, frame_returned = [], [], []
                    for _ in range(args.runs):
                        seen = len(raster_printer.received)
                        start = time.monotonic()
                        server.eval(TIMED_PRINT, timeout=90, app=app)
                        data = raster_printer.wait(seen + 1, timeout=PRINT_WAIT_S)[-1]
                        page.append(since_ms(start))
                        strips[width] = strip_mm(data)
                        start = time.monotonic()
                        times = server.eval(FRAME_PRINT, timeout=90, app=app)
                        data = raster_printer.wait(seen + 2, timeout=PRINT_WAIT_S)[-1]
                        frame.append(since_ms(start) - times["setup_ms"])
                        frame_returned.append(times["returned_ms"])
                        frame_strip = strip_mm(data)
                finally:
                    app.cleanup()
                report["raster path %d mm: window.print() to last byte at printer (%s)" % (
                    width, bus_name)] = median_report(page, detail="a strip of %.0f mm" % strips[width])
                report["raster path %d mm: hidden frame's print() to last byte at printer (%s)" % (
                    width, bus_name)] = median_report(
                        frame, detail="a strip of %.0f mm; the frame's print() returned at once "
                        "(median %.0f ms, by the page's clock of whole milliseconds)" % (
                            frame_strip, statistics.median(frame_returned)))
            two_times, facts = time_two_printers(harness, server, folder, bus, args.runs)
            two_printer_rows(report, two_times, facts, bus_name)
            ticket_strip = strip_mm(facts["ticket"])
        for queue, queue_name in QUEUES:
            report["Chromium --kiosk-printing: window.print() to last byte at the printer behind "
                   "the %s" % queue_name] = time_chromium(server, cups, pdf_printer, queue, args.runs,
                                                         test_receipt_print.pdf_facts)
        # The ticket through the queue without the SNMP wait only: the wait
        # is the same 4 s for every job, and the rows above show it.
        report["Chromium --kiosk-printing: the same kitchen ticket HTML as a page, window.print() "
               "to last byte at the printer behind the %s" % QUEUES[1][1]] = time_chromium(
                   server, cups, pdf_printer, NO_SNMP_QUEUE, args.runs,
                   test_receipt_print.pdf_facts, path=TICKET_PAGE_PATH)
        report["Chromium --kiosk-printing: a receipt and a kitchen ticket on two printers "
               "at once"] = {"outcome": CHROMIUM_NO_SECOND_PRINTER}
        for queue, queue_name in QUEUES:
            accepted, at_printer = time_lp(cups, pdf_printer, queue, pdf, args.runs)
            if queue == DRIVER_QUEUE:
                report["lp of the same PDF to job accepted (driver queue)"] = median_report(accepted)
            report["lp of the same PDF through the %s to last byte at printer" % queue_name] = \
                median_report(at_printer)
        _, at_printer = time_lp(cups, raster_printer, "raw", pdf, args.runs, options=["-o", "raw"])
        report["lp of the same PDF through a raw queue to last byte at printer"] = \
            median_report(at_printer)
    finally:
        signal.alarm(0)
        server.stop()
        pdf_printer.close()
        raster_printer.close()
        cups.cleanup()
        shutil.rmtree(folder, ignore_errors=True)

    def feed_ms(length):
        return {"median_ms": round(length / THERMAL_MM_PER_S * 1000, 1)}
    for width, length in strips.items():
        report["thermal printer feeding the %d mm strip (%.0f mm at %d mm/s)" % (
            width, length, THERMAL_MM_PER_S)] = feed_ms(length)
    report["thermal printer feeding the %d mm kitchen ticket (%.0f mm at %d mm/s)" % (
        TICKET_WIDTH_MM, ticket_strip, THERMAL_MM_PER_S)] = feed_ms(ticket_strip)
    longer = max(strips[RECEIPT_WIDTH_MM], ticket_strip)
    report["two thermal printers feeding the %d mm receipt and the kitchen ticket side by side "
           "(the longer strip, %.0f mm)" % (RECEIPT_WIDTH_MM, longer)] = feed_ms(longer)
    text = json.dumps(report, indent=2)
    print(text)
    if args.output:
        with open(args.output, "w") as f:
            f.write(text + "\n")


if __name__ == "__main__":
    main()
