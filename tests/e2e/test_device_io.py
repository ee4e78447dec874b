"""The platform's serial and network devices (SerialDevices) on a real main
loop, through the device probe, against pseudo-terminal and loopback
stand-ins: asks answered whole, piece by piece or never, the line of
exchanges in order, writes done once sent, a scanner watched, devices
unplugged and plugged in again, the serial line's settings, and TCP."""
import json
import os
import re
import subprocess
import tempfile
import termios
import threading
import time
import unittest

from harness import program_path
from serial_standins import SerialStandIn, TcpStandIn, refusing_address, silent_address

# What "at once" allows: the loop's turn and a busy machine's scheduling,
# well under any wait the tests give.
PROMPTLY_MS = 1500


def hex_of(data):
    return data.hex()


class DeviceProbe:
    """tests/e2e/programs/device_probe: commands in, results and events out,
    one JSON line each."""

    def __init__(self, trace=None):
        """With `trace`, a file: the probe runs under strace, which writes
        there the terminal calls it makes (ioctl)."""
        command = [program_path("device_probe")]
        if trace:
            command = ["strace", "-f", "-v", "-e", "trace=ioctl", "-o", trace] + command
        self._process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self._lines = []
        self._lock = threading.Condition()
        self._next_id = 0
        threading.Thread(target=self._read, daemon=True).start()
        self.wait(lambda line: line.get("event") == "ready")

    def _read(self):
        for raw in self._process.stdout:
            with self._lock:
                self._lines.append(json.loads(raw))
                self._lock.notify_all()

    def send(self, op, path, **fields):
        with self._lock:
            self._next_id += 1
            command_id = self._next_id
        command = dict(fields, id=command_id, op=op, path=path)
        self._process.stdin.write((json.dumps(command) + "\n").encode())
        self._process.stdin.flush()
        return command_id

    def ask(self, path, request, wait_ms=2000, until="\r", **fields):
        return self.send("ask", path, request=hex_of(request), wait_ms=wait_ms, until=until,
                         **fields)

    def write(self, path, data, **fields):
        return self.send("write", path, bytes=hex_of(data), **fields)

    def watch(self, path, **fields):
        return self.send("watch", path, **fields)

    def lines(self):
        with self._lock:
            return list(self._lines)

    def wait(self, predicate, timeout=15):
        """The first line for which `predicate` holds, once there is one."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for line in self._lines:
                    if predicate(line):
                        return line
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError("no such line in %r" % self._lines[-10:])
                self._lock.wait(remaining)

    def result(self, command_id, timeout=15):
        return self.wait(lambda line: line.get("id") == command_id and "ok" in line, timeout)

    def finished(self, command_id):
        return any(line.get("id") == command_id and "ok" in line for line in self.lines())

    def received(self, command_id):
        return b"".join(bytes.fromhex(line["bytes"]) for line in self.lines()
                        if line.get("id") == command_id and line.get("event") == "received")

    def presences(self, command_id):
        return [line for line in self.lines()
                if line.get("id") == command_id and line.get("event") == "presence"]

    def wait_presence(self, command_id, presence, count=1, timeout=15):
        """The `count`th report of `presence` for the watch, once there is one."""
        def told():
            return [line for line in self.presences(command_id) if line["presence"] == presence]
        self.wait(lambda line: len(told()) >= count, timeout)
        return told()[count - 1]

    def close(self):
        if self._process.poll() is None:
            self._process.stdin.close()
            self._process.wait(timeout=15)
            self._process.stdout.close()


class DeviceTest(unittest.TestCase):
    def setUp(self):
        self.probe = DeviceProbe()
        self.addCleanup(self.probe.close)
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        # Stands in for /dev/serial/by-id/.
        self.by_id = os.path.join(folder.name, "by-id")
        os.mkdir(self.by_id)

    def serial(self, **fields):
        device = SerialStandIn(**fields)
        self.addCleanup(device.close)
        return device

    def by_id_device(self, name="usb-Kavru_Scale-if00-port0"):
        return self.serial(link_dir=self.by_id, link_name=name)


class AskTest(DeviceTest):
    def test_an_answer_whole_or_byte_by_byte_is_handed_on_until_it_is_whole(self):
        reply = b"ST,GS,+0001.250kg\r\n"
        for gap in (0, 0.03):
            with self.subTest(gap=gap):
                scale = self.serial()
                scale.answer(b"W\r", reply, gap=gap)
                result = self.probe.result(self.probe.ask(scale.path, b"W\r", until="\n"))
                self.assertTrue(result["ok"], result)
                self.assertEqual(bytes.fromhex(result["answer"]), reply)
                self.assertEqual(scale.data(), b"W\r")
                if gap:
                    # Each byte came on its own, and was handed on as it came.
                    self.assertGreater(result["pieces"], len(reply) // 2, result)

    def test_an_ask_never_answered_fails_once_its_wait_has_passed(self):
        scale = self.serial()
        result = self.probe.result(self.probe.ask(scale.path, b"W\r", wait_ms=300))
        self.assertFalse(result["ok"])
        self.assertIn("did not answer within 300 ms", result["error"])
        self.assertGreaterEqual(result["elapsed_ms"], 300)
        self.assertLess(result["elapsed_ms"], 300 + PROMPTLY_MS)

    def test_asks_on_one_device_take_turns_in_the_order_asked(self):
        scale = self.serial()
        # The first answer is slow: a second request sent before it would
        # show in the log before the first answer.
        scale.answer(b"A\r", b"first\r", delay=0.2)
        scale.answer(b"B\r", b"second\r")
        first = self.probe.ask(scale.path, b"A\r")
        # Asked while the first is under way, and asked with it at once.
        scale.wait(lambda data: data == b"A\r")
        second = self.probe.ask(scale.path, b"B\r")
        third = self.probe.ask(scale.path, b"B\r")
        self.assertEqual(bytes.fromhex(self.probe.result(first)["answer"]), b"first\r")
        self.assertEqual(bytes.fromhex(self.probe.result(second)["answer"]), b"second\r")
        self.assertEqual(bytes.fromhex(self.probe.result(third)["answer"]), b"second\r")
        log = scale.log()
        self.assertEqual(log, [("received", b"A\r"), ("sent", b"first\r"),
                               ("received", b"B\r"), ("sent", b"second\r"),
                               ("received", b"B\r"), ("sent", b"second\r")])

    def test_bytes_sent_before_an_ask_are_the_watchers_and_not_its_answer(self):
        scale = self.serial()
        scale.answer(b"W\r", b"fresh\r")
        watch = self.probe.watch(scale.path)
        self.probe.wait_presence(watch, "present")
        scale.send(b"stale\r")
        self.probe.wait(lambda line: self.probe.received(watch) == b"stale\r")
        result = self.probe.result(self.probe.ask(scale.path, b"W\r"))
        self.assertEqual(bytes.fromhex(result["answer"]), b"fresh\r")
        # The watch is handed what the device sends, the answer too.
        self.probe.wait(lambda line: self.probe.received(watch) == b"stale\rfresh\r")


class WriteTest(DeviceTest):
    def test_a_write_is_done_once_the_device_has_taken_every_byte(self):
        display = self.serial()
        other = self.serial()
        other.answer(b"?\r", b"!\r")
        data = bytes(range(256)) * 1024
        display.pause()
        written = self.probe.write(display.path, data)
        # Another device's exchange runs meanwhile, and once it is done the
        # write, whose device takes nothing, still is not.
        asked = self.probe.result(self.probe.ask(other.path, b"?\r"))
        self.assertTrue(asked["ok"], asked)
        self.assertFalse(self.probe.finished(written))
        display.resume()
        result = self.probe.result(written)
        self.assertTrue(result["ok"], result)
        self.assertEqual(display.wait(lambda got: len(got) >= len(data)), data)


class WatchTest(DeviceTest):
    def test_a_scanner_sending_fast_is_read_whole_and_in_order(self):
        scanner = self.serial()
        watch = self.probe.watch(scanner.path, name="scanner")
        self.probe.wait_presence(watch, "present")
        codes = b"".join(b"%013d\r\n" % (4780000000000 + index * 7919) for index in range(50))
        for line in codes.splitlines(keepends=True):
            scanner.send(line)
        self.probe.wait(lambda line: len(self.probe.received(watch)) >= len(codes))
        self.assertEqual(self.probe.received(watch), codes)

    def test_a_watched_device_unplugged_is_gone_and_back_when_plugged_in(self):
        scanner = self.by_id_device()
        watch = self.probe.watch(scanner.path, name="scanner")
        self.probe.wait_presence(watch, "present")
        scanner.send(b"1111\r\n")
        self.probe.wait(lambda line: self.probe.received(watch) == b"1111\r\n")

        scanner.unplug()
        gone = self.probe.wait_presence(watch, "gone")
        self.assertIn("the scanner at %s" % scanner.path, gone["reason"])

        scanner.plug_in()
        self.probe.wait_presence(watch, "present", count=2)
        scanner.send(b"2222\r\n")
        self.probe.wait(lambda line: self.probe.received(watch) == b"1111\r\n2222\r\n")
        self.assertEqual([told["presence"] for told in self.probe.presences(watch)],
                         ["present", "gone", "present"])


    def test_a_watched_device_whose_by_id_name_goes_is_gone(self):
        scanner = self.by_id_device()
        watch = self.probe.watch(scanner.path, name="scanner")
        self.probe.wait_presence(watch, "present")
        # The port stays open and quiet: only the name says it went.
        scanner.remove_link()
        gone = self.probe.wait_presence(watch, "gone")
        self.assertEqual(gone["reason"], "the scanner at %s was unplugged" % scanner.path)


class UnplugTest(DeviceTest):
    def test_exchanges_on_a_device_unplugged_fail_at_once(self):
        scale = self.by_id_device()
        asked = self.probe.ask(scale.path, b"W\r", wait_ms=20000)
        queued = self.probe.write(scale.path, b"after\r")
        scale.wait(lambda data: data == b"W\r")
        scale.unplug()
        unplugged = time.monotonic()
        for command in (asked, queued):
            result = self.probe.result(command)
            self.assertFalse(result["ok"])
            self.assertIn("the device at %s" % scale.path, result["error"])
        self.assertLess((time.monotonic() - unplugged) * 1000, PROMPTLY_MS)

    def test_an_ask_to_a_device_unplugged_fails_at_once_and_works_once_it_is_back(self):
        scale = self.by_id_device()
        scale.answer(b"W\r", b"1.000\r")
        self.assertTrue(self.probe.result(self.probe.ask(scale.path, b"W\r"))["ok"])
        scale.unplug()
        result = self.probe.result(self.probe.ask(scale.path, b"W\r", wait_ms=10000,
                                                  name="scale"))
        self.assertFalse(result["ok"])
        # An ask still queued when the probe sees the port hang up fails with
        # the hang-up; one that starts after it finds the path gone.
        self.assertIn(result["error"], ["the scale at %s %s" % (scale.path, reason)
                                        for reason in ("is not there", "was unplugged")])
        self.assertLess(result["elapsed_ms"], PROMPTLY_MS)

        scale.plug_in()
        result = self.probe.result(self.probe.ask(scale.path, b"W\r"))
        self.assertTrue(result["ok"], result)
        self.assertEqual(bytes.fromhex(result["answer"]), b"1.000\r")


def flags_set(trace):
    """The c_cflag names of each line setting (TCSETS) in a strace log."""
    with open(trace) as log:
        return [set(re.search(r"c_cflag=([^,]*)", line).group(1).split("|"))
                for line in log if "TCSETS" in line]


class LineTest(DeviceTest):
    def test_the_line_is_set_as_the_settings_say_and_raw(self):
        speeds = {1200: termios.B1200, 4800: termios.B4800, 9600: termios.B9600,
                  19200: termios.B19200, 115200: termios.B115200}
        cases = [(4800, 7, "even", 1), (9600, 8, "none", 1), (19200, 8, "odd", 2),
                 (1200, 7, "odd", 1), (115200, 5, "none", 2)]
        for speed, data_bits, parity, stop_bits in cases:
            with self.subTest(speed=speed, data_bits=data_bits, parity=parity,
                              stop_bits=stop_bits):
                port = self.serial()
                trace = os.path.join(self.by_id, "trace-%d" % speed)
                probe = DeviceProbe(trace=trace)
                self.addCleanup(probe.close)
                line = {"speed": speed, "data_bits": data_bits, "parity": parity,
                        "stop_bits": stop_bits}
                result = probe.result(probe.write(port.path, b"x", line=line))
                self.assertTrue(result["ok"], result)
                # Done means the line took the byte; the stand-in's reader
                # may read it from its side a moment later.
                self.assertEqual(port.wait(lambda data: data), b"x")
                # What the port kept, read on the stand-in's side.
                iflag, oflag, cflag, lflag, ispeed, ospeed, cc = port.line()
                self.assertEqual((ispeed, ospeed), (speeds[speed], speeds[speed]))
                self.assertEqual(bool(cflag & termios.PARODD), parity == "odd")
                self.assertEqual(bool(cflag & termios.CSTOPB), stop_bits == 2)
                self.assertEqual(cflag & (termios.CLOCAL | termios.CREAD),
                                 termios.CLOCAL | termios.CREAD)
                self.assertEqual(lflag & (termios.ICANON | termios.ECHO | termios.ISIG), 0)
                self.assertEqual(oflag & termios.OPOST, 0)
                self.assertEqual(iflag & (termios.IXON | termios.ICRNL | termios.ISTRIP), 0)
                self.assertEqual((cc[termios.VMIN], cc[termios.VTIME]), (1, 0))
                # A pseudo-terminal's driver always keeps eight bits without
                # parity: the character size and parity are read from what
                # the program asked of it.
                probe.close()
                (flags,) = flags_set(trace)
                self.assertIn("CS%d" % data_bits, flags)
                self.assertEqual("PARENB" in flags, parity != "none")
                self.assertEqual("PARODD" in flags, parity == "odd")
                self.assertEqual("CSTOPB" in flags, stop_bits == 2)
                self.assertIn("B%d" % speed, flags)


class TcpTest(DeviceTest):
    def test_an_ask_over_tcp_is_answered_on_one_kept_connection(self):
        echo = TcpStandIn(echo=True)
        self.addCleanup(echo.close)
        for request in (b"PING 1\r", b"PING 2\r"):
            result = self.probe.result(self.probe.ask(echo.address, request))
            self.assertTrue(result["ok"], result)
            self.assertEqual(bytes.fromhex(result["answer"]), request)
        self.assertEqual(echo.connections, 1)

    def test_a_write_over_tcp_reaches_the_device(self):
        display = TcpStandIn(echo=False)
        self.addCleanup(display.close)
        data = b"\x1b@WELCOME\r\n" * 100
        result = self.probe.result(self.probe.write(display.address, data))
        self.assertTrue(result["ok"], result)
        self.assertEqual(display.wait(lambda got: len(got) >= len(data)), data)

    def test_a_refused_connection_fails_at_once(self):
        address, held = refusing_address()
        self.addCleanup(held.close)
        result = self.probe.result(self.probe.ask(address, b"W\r", wait_ms=10000, name="scale"))
        self.assertFalse(result["ok"])
        self.assertEqual(result["error"],
                         "the scale at %s cannot be reached (connection refused)" % address)
        self.assertLess(result["elapsed_ms"], PROMPTLY_MS)

    def test_a_connection_not_answered_fails_after_its_time_out(self):
        address, held = silent_address()
        for socket_held in held:
            self.addCleanup(socket_held.close)
        result = self.probe.result(self.probe.ask(address, b"W\r", wait_ms=500, name="scale"))
        self.assertFalse(result["ok"])
        self.assertEqual(result["error"],
                         "the scale at %s cannot be reached (no answer within 3 s)" % address)
        self.assertGreaterEqual(result["elapsed_ms"], 3000)
        self.assertLess(result["elapsed_ms"], 3000 + PROMPTLY_MS)


if __name__ == "__main__":
    unittest.main()
