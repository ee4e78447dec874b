"""The counter's devices, timed, in one run of the receipt test program with a
shop settings file naming a Toledo 8217 scale and a scanner in serial mode,
each a pseudo-terminal stand-in:

- a weight read: the page's `invoke('plugin:scale|read')` to its answer, by
  the page's clock, against a stand-in answering `W` with `STX 01.234 CR`
  at once, and with the reply sent byte by byte at 9600 baud's pace (a byte
  every 1.04 ms, on a fixed schedule so that sleeps' overshoots do not add
  up). Beside it the floor, twice: the stand-in's own reply time (from the
  request's arrival to the reply's last byte written, by its own clock), and
  a bare round trip from Python through a second stand-in of the same kind
  (`W` written to the slave, read back to CR). The page's start and answer
  are also put on the wall clock, so that the read splits into the way out
  (page to request at the stand-in) and the way back (reply written to the
  answer on the page). A bridge round trip without a device
  (`plugin:device|list`) is the reference of the bridge's own share;
- a scan to its event: the stand-in scanner writes a 13-digit code and CR,
  the page's listener of the `scanner` event stamps it. Both clocks are the
  machine's wall clock: the stand-in's time.time() just before its write,
  the page's Date.now(), whole milliseconds taken down (the page's
  performance.now() steps by whole milliseconds too, and its timeOrigin is
  whole milliseconds taken down as well, which would put up to 2 ms of error
  on a stamp instead of 1). So that the figure does not hang on two clocks,
  the listener also writes each code back at once to a named device, a
  stand-in of its own, whose arrival bounds the scan's way from above on
  the bench's monotonic clock alone;
- scans per second before one is lost: bursts of N codes (N rising) sent
  back to back at rates from a scanner's (50 a second) to a hundred times
  that, and unpaced (one write, the pseudo-terminal's own speed), each burst
  counted on the page: how many arrived, in order, which first went missing.

Needs a build with the tests (the receipt test program) and a display:

    xvfb-run -a python3 bench/drivers/devices.py --build-dir build-bench

Not a test: it prints the figures and has no pass or fail. Every wait has a
time-out and the whole run a limit (--time-limit); the program and the
stand-ins end with it on every path."""
import argparse
import json
import os
import select
import shutil
import signal
import statistics
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
E2E_DIR = os.path.join(HERE, "..", "..", "tests", "e2e")
sys.path[0:0] = [E2E_DIR, os.path.join(E2E_DIR, "support")]

from serial_standins import SerialStandIn  # noqa: E402

REQUEST = b"W"
STABLE = b"\x02" + b"01.234\r"
# 9600 baud, 7E1: ten bits on the line per byte.
BAUD_9600_GAP_S = 10 / 9600
SCANNER_RATE = 50  # codes a second: a scanner's own pace
RATES = (50, 100, 250, 500, 1000, 2500, 5000, None)  # None: one write, unpaced
SIZES = (10, 100, 1000, 5000)
LONGEST_BURST_S = 30  # a paced burst longer than this is left out
SCAN_GAP_S = 0.05
EVAL_S = 60

SETTINGS = """[scale]
path=%s
protocol=toledo-8217
speed=9600
data-bits=7
parity=even
stop-bits=1

[scanner]
path=%s

[device echo]
path=%s
"""

# The page's clock: the smallest step performance.now() takes, over 30 ms.
CLOCK_STEP = """
    const steps = [];
    let last = performance.now();
    const end = last + 30;
    for (let now = last; now < end; now = performance.now()) {
      if (now !== last) { steps.push(now - last); last = now; }
    }
    return Math.min(...steps);"""
# `count` reads one after another, 10 ms apart, each timed by the page.
TIMED_CALLS = """
    const invoke = window.__KAVRU_INTERNALS__.invoke;
    const calls = [];
    for (let i = 0; i < %(count)d; i++) {
      await new Promise((r) => setTimeout(r, 10));
      const wallStart = Date.now();
      const start = performance.now();
      const answer = await invoke(%(command)s);
      const end = performance.now();
      const wallEnd = Date.now();
      if (%(check)s) throw new Error('unexpected answer: ' + JSON.stringify(answer));
      calls.push([start, end, wallStart, wallEnd]);
    }
    return calls;"""
WEIGHT_CHECK = "answer.weight !== '01.234' || answer.stable !== true"
LIST_CHECK = "!Array.isArray(answer)"
# Every scanner event kept with its arrival on the wall clock; while
# `window.echo` is set, each code is also written back at once to the device
# `echo`, so that a scan's way to the page has a bound on one clock.
LISTEN = """
    const internals = window.__KAVRU_INTERNALS__;
    window.heard = [];
    window.echo = false;
    const handler = internals.transformCallback(({payload}) => {
      window.heard.push([payload.code, Date.now()]);
      if (window.echo) {
        const bytes = Array.from(payload.code + '\\r', (c) => c.charCodeAt(0));
        internals.invoke('plugin:device|write', {device: 'echo', bytes});
      }
    });
    await internals.invoke('plugin:event|listen',
                           {event: 'scanner', target: {kind: 'Any'}, handler});
    return true;"""
FORGET = "window.heard = []; window.echo = %s; return true;"
# What arrived, once the code `last` has or `wait_ms` has passed: codes come
# in order, so the last one sent closes the burst unless it was itself lost.
HEARD = """
    const deadline = performance.now() + %(wait_ms)d;
    while (!window.heard.some(([code]) => code === %(last)s) && performance.now() < deadline)
      await new Promise((r) => setTimeout(r, 10));
    return window.heard;"""


class Stopped(Exception):
    """The run's time limit passed, or it was told to stop: raised where the
    run is, so that the program and the stand-ins are ended on the way out."""


class TimedStandIn(SerialStandIn):
    """A stand-in that notes, on both the monotonic and the wall clock, when
    each piece of bytes arrived and when each reply's last byte was written,
    and that paces a reply sent byte by byte on a fixed schedule."""

    def __init__(self, **kwargs):
        self._stamps_lock = threading.Lock()
        self._forget()
        super().__init__(**kwargs)

    def _forget(self):
        # (monotonic, wall, bytes received in all once this piece was in)
        self.pieces = []
        self.replies = []  # (monotonic, wall) once a reply's last byte went
        self._received_bytes = 0

    def forget_stamps(self):
        with self._stamps_lock:
            self._forget()

    def stamps(self):
        with self._stamps_lock:
            return list(self.pieces), list(self.replies)

    def _received(self, chunk):
        arrived = (time.monotonic(), time.time())
        with self._stamps_lock:
            self._received_bytes += len(chunk)
            self.pieces.append((*arrived, self._received_bytes))
        super()._received(chunk)

    def _reply(self, reply, gap, delay):
        try:
            start = time.monotonic() + delay
            for n in range(len(reply) if gap else 1):
                left = start + n * gap - time.monotonic()
                if left > 0:
                    time.sleep(left)
                os.write(self._master, reply[n:n + 1] if gap else reply)
        except OSError:
            return  # unplugged meanwhile
        replied = (time.monotonic(), time.time())
        with self._stamps_lock:
            self.replies.append(replied)


def spread(values):
    values = sorted(values)

    def at(fraction):
        return values[min(len(values) - 1, int(round(fraction * (len(values) - 1))))]
    return {"median_ms": round(statistics.median(values), 3),
            "mean_ms": round(statistics.fmean(values), 3),
            "min_ms": round(values[0], 3), "p10_ms": round(at(0.1), 3),
            "p90_ms": round(at(0.9), 3), "max_ms": round(values[-1], 3), "count": len(values)}


def bare_round_trips(stand_in, count, timeout=5):
    """`W` written to the stand-in's slave and its reply read back to CR by
    this process, `count` times: the pseudo-terminal's and the stand-in's
    share of a read, with nothing of the program's."""
    times = []
    fd = os.open(stand_in.pts, os.O_RDWR | os.O_NOCTTY)
    try:
        for _ in range(count):
            time.sleep(0.01)  # the page's spacing of its reads
            start = time.monotonic()
            os.write(fd, REQUEST)
            got = b""
            while not got.endswith(b"\r"):
                ready, _, _ = select.select([fd], [], [], timeout)
                if not ready:
                    raise TimeoutError("the bare round trip got %r" % got)
                got += os.read(fd, 64)
            times.append((time.monotonic() - start) * 1000)
            if got != STABLE:
                raise RuntimeError("the bare round trip got %r" % got)
    finally:
        os.close(fd)
    return times


def timed_calls(server, app, command, check, count):
    return server.eval(TIMED_CALLS % {"count": count, "command": json.dumps(command),
                                      "check": check}, timeout=EVAL_S, app=app)


def weight_series(server, app, scale, floor_scale, gap, reads, warm_up):
    """One series of reads with the stand-ins answering with `gap` between
    bytes (0: at once): the page's times and the floors, paired read by read."""
    for stand_in in (scale, floor_scale):
        stand_in.forget_answers()
        stand_in.answer(REQUEST, STABLE, gap=gap)
    timed_calls(server, app, "plugin:scale|read", WEIGHT_CHECK, warm_up)
    scale.forget_stamps()
    calls = timed_calls(server, app, "plugin:scale|read", WEIGHT_CHECK, reads)
    requests, replies = scale.stamps()
    if len(requests) != reads or len(replies) != reads:
        raise RuntimeError("%d reads, but the stand-in saw %d requests and sent %d replies"
                           % (reads, len(requests), len(replies)))
    page, own, out_leg, back_leg = [], [], [], []
    for (start, end, wall_start, wall_end), arrived, replied in zip(calls, requests, replies):
        page.append(end - start)
        own.append((replied[0] - arrived[0]) * 1000)
        out_leg.append(arrived[1] * 1000 - wall_start)
        back_leg.append(wall_end - replied[1] * 1000)
    bare_round_trips(floor_scale, warm_up)
    bare = bare_round_trips(floor_scale, reads)
    return {"page_ms": spread(page), "stand_in_reply_ms": spread(own),
            "bare_pty_round_trip_ms": spread(bare),
            "page_minus_stand_in_ms": spread([p - o for p, o in zip(page, own)]),
            "page_minus_bare_ms": round(statistics.median(page) - statistics.median(bare), 3),
            "way_out_ms": spread(out_leg), "way_back_ms": spread(back_leg),
            "runs": {"page_ms": [round(v, 3) for v in page],
                     "stand_in_reply_ms": [round(v, 3) for v in own],
                     "bare_pty_round_trip_ms": [round(v, 3) for v in bare]}}


def code(burst, index):
    return "47%03d%08d" % (burst, index)


def send_stamped(scanner, data):
    """`data` written as the scanner would; the wall and monotonic times just
    before the write."""
    stamp = (time.time(), time.monotonic())
    scanner.send(data)
    return stamp


def send_paced(scanner, codes, rate):
    """Each code and CR written on its own at `rate` a second, on a fixed
    schedule, or all in one write when `rate` is None. Returns the wall and
    monotonic times of the first and the last write."""
    lines = [c.encode() + b"\r" for c in codes]
    if rate is None:
        return send_stamped(scanner, b"".join(lines)), (time.time(), time.monotonic())
    first = None
    start = time.monotonic()
    for n, line in enumerate(lines):
        left = start + n / rate - time.monotonic()
        if left > 0:
            time.sleep(left)
        last = send_stamped(scanner, line)
        first = first or last
    return first, last


def scan_latency(server, app, scanner, echo, scans):
    """`scans` codes, SCAN_GAP_S apart, each stamped by the stand-in just
    before its write and by the page's listener at its event (both on the
    wall clock); and the page's write of the code back to the `echo`
    stand-in, whose last byte's arrival bounds the scan's way from above on
    the monotonic clock alone."""
    server.eval(FORGET % "true", app=app)
    echo.forget_stamps()
    sent = []
    codes = [code(999, n) for n in range(scans)]
    expected = b""
    for c in codes:
        sent.append(send_stamped(scanner, c.encode() + b"\r"))
        expected += c.encode() + b"\r"
        echo.wait(lambda data, length=len(expected): len(data) >= length, timeout=10)
        time.sleep(SCAN_GAP_S)  # the scanner's pace, not a wait for anything
    heard = server.eval(HEARD % {"wait_ms": 10000, "last": json.dumps(codes[-1])},
                        timeout=EVAL_S, app=app)
    server.eval(FORGET % "false", app=app)
    if [c for c, _ in heard] != codes or echo.data() != expected:
        raise RuntimeError("the scans reached the page as %r" % [c for c, _ in heard])
    pieces, _ = echo.stamps()
    echoed = []
    length = 0
    for c in codes:
        length += len(c) + 1
        echoed.append(next(mono for mono, _, got in pieces if got >= length))
    latency = [at - wall * 1000 for (_, at), (wall, _) in zip(heard, sent)]
    bound = [(back - mono) * 1000 for back, (_, mono) in zip(echoed, sent)]
    return {"by_wall_clocks_ms": dict(spread(latency), runs_ms=[round(v, 3) for v in latency]),
            "echoed_back_by_one_clock_ms": dict(spread(bound),
                                                runs_ms=[round(v, 3) for v in bound])}


def bursts(server, app, scanner, log):
    """Every rate and size; a rate's larger bursts are left out once one of
    its bursts lost a code."""
    out = []
    burst = 0
    for rate in RATES:
        for size in SIZES:
            if rate is not None and size / rate > LONGEST_BURST_S:
                continue
            burst += 1
            codes = [code(burst, n) for n in range(size)]
            server.eval(FORGET % "false", app=app)
            (first_wall, first_mono), (last_wall, last_mono) = send_paced(scanner, codes, rate)
            got = server.eval(HEARD % {"wait_ms": 10000 + size * 5, "last": json.dumps(codes[-1])},
                              timeout=EVAL_S + size * 0.01, app=app)
            heard = [c for c, _ in got]
            in_order = 0
            while in_order < min(len(heard), size) and heard[in_order] == codes[in_order]:
                in_order += 1
            missing = sorted(set(codes) - set(heard))
            last_event = got[-1][1] if got else None
            entry = {
                "rate_asked": rate, "codes": size,
                # Unpaced, the one write's time is the program's taking of
                # the bytes, not a rate of sending: none is given.
                "rate_sent": round((size - 1) / (last_mono - first_mono), 1)
                if rate is not None and size > 1 else None,
                "rate_reached_page": round(size / (last_event - first_wall * 1000) * 1000)
                if got and last_event > first_wall * 1000 else None,
                "reached_page": len(heard), "in_order_from_first": in_order,
                "lost": len(missing), "first_lost": missing[0] if missing else None,
                "extra_or_changed": len(set(heard) - set(codes)),
                "exact": heard == codes,
                "last_event_after_last_write_ms": round(last_event - last_wall * 1000, 1)
                if got else None,
                "first_write_to_last_event_ms": round(last_event - first_wall * 1000, 1)
                if got else None}
            out.append(entry)
            log("burst: %s, %d codes: %d reached the page, %s" % (
                "%d a second" % rate if rate else "unpaced", size, len(heard),
                "exact" if entry["exact"] else "NOT exact"))
            if not entry["exact"]:
                break
    return out


def highest_rate_without_loss(entries):
    """The highest asked rate whose every burst reached the page exactly,
    with every slower rate also exact; None stands for unpaced."""
    best = None
    for rate in RATES:
        mine = [e for e in entries if e["rate_asked"] == rate]
        if not mine or not all(e["exact"] for e in mine):
            break
        best = {"rate_asked": rate, "largest_burst": max(e["codes"] for e in mine),
                "fastest_sent": max((e["rate_sent"] or 0) for e in mine)}
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--reads", type=int, default=50)
    parser.add_argument("--scans", type=int, default=50)
    parser.add_argument("--warm-up", type=int, default=5)
    parser.add_argument("--output")
    parser.add_argument("--time-limit", type=int, default=900,
                        help="seconds after which the run stops, cleaning up")
    args = parser.parse_args()
    os.environ["KAVRU_BUILD_DIR"] = os.path.abspath(args.build_dir)
    import harness  # noqa: E402  (reads KAVRU_BUILD_DIR)
    from test_receipt_print import receipt_page  # noqa: E402

    def stop(signum, _):
        raise Stopped("the devices bench ran past its %d s limit" % args.time_limit
                      if signum == signal.SIGALRM else "the devices bench was stopped")
    signal.signal(signal.SIGALRM, stop)
    signal.signal(signal.SIGTERM, stop)
    signal.alarm(args.time_limit)

    def log(text):
        print("devices: " + text, file=sys.stderr, flush=True)

    folder = tempfile.mkdtemp(prefix="kavru-devices-bench-")
    stand_ins = []
    server = app = None
    try:
        # Stable names under /dev/, as /dev/serial/by-id/ gives a shop.
        links = os.path.join("/dev/shm", os.path.basename(folder))
        os.mkdir(links)
        scale = TimedStandIn(link_dir=links, link_name="usb-scale")
        stand_ins.append(scale)
        floor_scale = TimedStandIn()
        stand_ins.append(floor_scale)
        scanner = SerialStandIn(link_dir=links, link_name="usb-scanner")
        stand_ins.append(scanner)
        echo = TimedStandIn(link_dir=links, link_name="usb-echo")
        stand_ins.append(echo)
        settings = os.path.join(folder, "shop.conf")
        with open(settings, "w") as f:
            f.write(SETTINGS % (scale.path, scanner.path, echo.path))
        server = harness.PosServer().start()
        server.route("/", receipt_page(3, "Grocery"))
        app = harness.App(program=harness.program_path("kavru-pos-e2e-receipt"),
                          env={"KAVRU_E2E_SHOP_SETTINGS": settings}).start()
        server.wait_beacon("loaded", timeout=60)
        step = round(server.eval(CLOCK_STEP, app=app), 3)
        log("the page's clock steps by %s ms" % step)
        report = {"reads": args.reads, "warm_up": args.warm_up, "scans": args.scans,
                  "scanner_rate": SCANNER_RATE, "scan_gap_ms": SCAN_GAP_S * 1000,
                  "page_clock_step_ms": step, "baud_9600_gap_ms": round(BAUD_9600_GAP_S * 1000, 3),
                  "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())}
        with open("/proc/loadavg") as f:
            report["load_before"] = ", ".join(f.read().split()[:3])
        # The bridge's own round trip, with no device in it.
        timed_calls(server, app, "plugin:device|list", LIST_CHECK, args.warm_up)
        listed = timed_calls(server, app, "plugin:device|list", LIST_CHECK, args.reads)
        report["bridge_round_trip_ms"] = spread([call[1] - call[0] for call in listed])
        report["weight"] = {}
        for name, gap in (("at once", 0.0), ("byte by byte at 9600 baud", BAUD_9600_GAP_S)):
            log("weight reads, %s" % name)
            report["weight"][name] = weight_series(server, app, scale, floor_scale, gap,
                                                   args.reads, args.warm_up)
        server.eval(LISTEN, app=app)
        log("scan to event")
        report["scan_to_event"] = scan_latency(server, app, scanner, echo, args.scans)
        report["bursts"] = bursts(server, app, scanner, log)
        report["highest_rate_without_loss"] = highest_rate_without_loss(report["bursts"])
        with open("/proc/loadavg") as f:
            report["load_after"] = ", ".join(f.read().split()[:3])
    finally:
        signal.alarm(0)
        try:
            if app is not None:
                app.cleanup()
        finally:
            if server is not None:
                server.stop()
            for stand_in in stand_ins:
                stand_in.close()
            shutil.rmtree(os.path.join("/dev/shm", os.path.basename(folder)), ignore_errors=True)
            shutil.rmtree(folder, ignore_errors=True)
    text = json.dumps(report, indent=2)
    print(text)
    if args.output:
        with open(args.output, "w") as f:
            f.write(text + "\n")


if __name__ == "__main__":
    main()
