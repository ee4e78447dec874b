"""Raw ESC/POS bytes and the cash drawer, from the POS page in a build with a
receipt printer, against a real print server of the test's own and loopback
printers; and the same commands refused as before everywhere else."""
import termios
import unittest

from harness import App, PosServer, program_path
from print_server import (PULSE_PIN2, PULSE_PIN5, REALTIME_PULSE_PIN2, REALTIME_PULSE_PIN5,
                          STATUS_COVER_OPEN, STATUS_FINE, STATUS_PAPER_NEAR_END, STATUS_PAPER_OUT,
                          DevicePrinter, Printer, PrintServer)

RECEIPT_PROGRAM = "kavru-pos-e2e-receipt"
INVOKE = """try { return ['ok', await window.__KAVRU_INTERNALS__.invoke(%s)]; }
            catch (e) { return ['error', e]; }"""
# Every byte value, an initialise and a line feed: what arrives must be these.
ALL_BYTES = "new Uint8Array([0x1b, 0x40, ...Array.from({length: 256}, (_, i) => i), 0x0a])"
ALL_BYTES_VALUE = bytes([0x1b, 0x40]) + bytes(range(256)) + b"\n"


class Till:
    """The program with `printer` as its receipt printer, on the loopback
    POS page, reaching `print_server` when there is one."""

    def __init__(self, test, printer, print_server=None, program=RECEIPT_PROGRAM):
        env = {"KAVRU_E2E_RECEIPT_PRINTER": printer}
        if print_server:
            env.update(print_server.env())
        self.server = PosServer().start()
        test.addCleanup(self.server.stop)
        self.app = App(program=program_path(program), env=env).start()
        test.addCleanup(self.app.cleanup)
        self.server.wait_beacon("loaded")

    def invoke(self, args, timeout=30):
        return self.server.eval(INVOKE % args, timeout=timeout, app=self.app)

    def close(self):
        """Ends the program and the POS server before the test's end, so
        that another till can start."""
        self.app.cleanup()
        self.server.stop()


class OverCups(unittest.TestCase):
    def setUp(self):
        self.cups = PrintServer().start()
        self.addCleanup(self.cups.cleanup)
        self.printer = Printer()
        self.addCleanup(self.printer.close)
        self.cups.add_queue("receipts", self.printer)
        self.till = Till(self, "receipts", self.cups)

    def test_raw_bytes_arrive_exactly_once_as_one_job(self):
        self.assertEqual(self.till.invoke("'plugin:receipt|print_raw', %s" % ALL_BYTES), ["ok", None])
        self.assertEqual(self.printer.wait(1), [ALL_BYTES_VALUE])
        # Jobs print in order: once a later one arrived, a repeat of the
        # first would have too.
        self.assertEqual(self.till.invoke("'plugin:receipt|print_raw', new Uint8Array([0x41])"),
                         ["ok", None])
        self.assertEqual(self.printer.wait(2), [ALL_BYTES_VALUE, b"A"])
        self.assertEqual(len(self.cups.jobs("receipts")), 2)

    def test_drawer_sends_the_pulse_alone_and_once_a_second(self):
        self.assertEqual(self.till.invoke("'plugin:receipt|open_drawer', {pin: 5}"), ["ok", None])
        self.assertEqual(self.till.invoke("'plugin:receipt|open_drawer', {pin: 5}"),
                         ["error", "the cash drawer was opened less than a second ago"])
        self.assertEqual(self.printer.wait(1), [PULSE_PIN5])
        self.assertEqual(len(self.cups.jobs("receipts")), 1)

    def test_a_stopped_queue_is_refused_with_nothing_queued(self):
        self.cups.disable("receipts")
        outcome = self.till.invoke("'plugin:receipt|print_raw', new Uint8Array([0x41])")
        self.assertEqual(outcome[0], "error")
        self.assertTrue(outcome[1].startswith("the print queue receipts is stopped"), outcome)
        self.assertEqual(self.cups.jobs("receipts"), [])

    def test_a_stopped_server_is_the_reason_given(self):
        self.cups.stop()
        outcome = self.till.invoke("'plugin:receipt|open_drawer'")
        self.assertEqual(outcome[0], "error")
        self.assertTrue(outcome[1].startswith("the print server cannot be reached"), outcome)
        self.assertEqual(self.printer.received, [])


    def assert_drawer_opens_in_real_time(self, reason, refusal):
        """With `reason` reported, a print is refused with nothing queued,
        and the drawer's pulse still goes, as DLE DC4."""
        self.cups.set_reasons("receipts", reason)
        self.assertEqual(self.till.invoke("'plugin:receipt|print_raw', new Uint8Array([0x41])"),
                         ["error", refusal])
        self.assertEqual(self.cups.jobs("receipts"), [])
        self.assertEqual(self.till.invoke("'plugin:receipt|open_drawer', {pin: 5}"), ["ok", None])
        self.assertEqual(self.printer.wait(1), [REALTIME_PULSE_PIN5])
        self.assertEqual(len(self.cups.jobs("receipts")), 1)

    def test_no_paper_refuses_a_print_and_the_drawer_opens_in_real_time(self):
        self.assert_drawer_opens_in_real_time("media-empty-error",
                                              "the receipt printer is out of paper")

    def test_an_open_cover_refuses_a_print_and_the_drawer_opens_in_real_time(self):
        self.assert_drawer_opens_in_real_time("cover-open-error",
                                              "the receipt printer's cover is open")


class QueueMissing(unittest.TestCase):
    def test_a_missing_queue_is_the_reason_given(self):
        cups = PrintServer().start()
        self.addCleanup(cups.cleanup)
        till = Till(self, "nosuch", cups)
        self.assertEqual(till.invoke("'plugin:receipt|print_raw', new Uint8Array([0x41])"),
                         ["error", "the print queue nosuch does not exist"])


class OverSocket(unittest.TestCase):
    def printer(self, mode):
        printer = Printer(mode)
        self.addCleanup(printer.close)
        return printer

    def test_raw_bytes_and_the_drawer_arrive_exactly(self):
        printer = self.printer("keep")
        till = Till(self, printer.address())
        self.assertEqual(till.invoke("'plugin:receipt|print_raw', %s" % ALL_BYTES), ["ok", None])
        # Asked together: the first takes a second (this printer does not
        # answer its status), so the second must not wait for it.
        self.assertEqual(till.server.eval("""
            const open = () => window.__KAVRU_INTERNALS__.invoke('plugin:receipt|open_drawer')
              .then((v) => ['ok', v], (e) => ['error', e]);
            return await Promise.all([open(), open()]);""", app=till.app),
                         [["ok", None], ["error", "the cash drawer was opened less than a second ago"]])
        self.assertEqual(printer.wait(2), [ALL_BYTES_VALUE, PULSE_PIN2])
        # The promise settled only after the printer read everything, so the
        # refused open would have arrived by now.
        self.assertEqual(len(printer.received), 2)

    def test_the_drawer_opens_whatever_the_paper(self):
        """The bytes that reach the printer for the drawer, by what it
        answered: ESC p while it prints, the real-time pulse when its paper
        or cover stopped it; a print is refused then, as before."""
        cases = [
            ("printing", STATUS_FINE, PULSE_PIN2, None),
            ("not answering", None, PULSE_PIN2, None),
            ("paper near its end", STATUS_PAPER_NEAR_END, PULSE_PIN2, None),
            ("out of paper", STATUS_PAPER_OUT, REALTIME_PULSE_PIN2,
             "the receipt printer is out of paper"),
            ("cover open", STATUS_COVER_OPEN, REALTIME_PULSE_PIN2,
             "the receipt printer's cover is open"),
        ]
        for name, status, pulse, refusal in cases:
            with self.subTest(name):
                printer = Printer(status=status)
                self.addCleanup(printer.close)
                till = Till(self, printer.address())
                try:
                    self.assertEqual(
                        till.invoke("'plugin:receipt|print_raw', new Uint8Array([0x41])"),
                        ["error", refusal] if refusal else ["ok", None])
                    self.assertEqual(till.invoke("'plugin:receipt|open_drawer'"), ["ok", None])
                    expected = [pulse] if refusal else [b"A", pulse]
                    self.assertEqual(printer.wait(len(expected)), expected)
                    self.assertEqual(printer.queried, 2)
                finally:
                    till.close()

    def test_a_printer_that_did_not_answer_once_is_asked_again(self):
        printer = self.printer("keep")
        printer.status = STATUS_PAPER_OUT
        printer.unanswered = 1
        till = Till(self, printer.address())
        # Too busy to answer: nothing is known, and the bytes go.
        self.assertEqual(till.invoke("'plugin:receipt|print_raw', new Uint8Array([0x41])"),
                         ["ok", None])
        self.assertEqual(till.invoke("'plugin:receipt|print_raw', new Uint8Array([0x42])"),
                         ["error", "the receipt printer is out of paper"])
        self.assertEqual(printer.received, [b"A"])
        self.assertEqual(printer.queried, 2)

    def test_sixteen_jobs_wait_for_a_printer_and_one_more_is_refused(self):
        """A printer that takes nothing holds its first job; sixteen more
        wait behind it, and the next is refused at once."""
        printer = self.printer("silent")
        till = Till(self, printer.address())
        outcome = till.server.eval("""
            const internals = window.__KAVRU_INTERNALS__;
            const settled = [];
            const sends = Array.from({length: 18}, (_, i) =>
              internals.invoke('plugin:receipt|print_raw', new Uint8Array([0x41 + i]))
                .then(() => settled.push([i, 'ok']), (e) => settled.push([i, String(e)])));
            await sends[17];
            return settled;""", timeout=30, app=till.app)
        self.assertEqual(outcome, [[17, "too many receipts are waiting for the printer"]])

    def assert_rejected(self, mode, reason):
        printer = self.printer(mode)
        till = Till(self, printer.address())
        # As much as a call may send: more than a printer that reads nothing
        # can take into its buffers.
        outcome = till.invoke("'plugin:receipt|print_raw', new Uint8Array(65536).fill(0x41)")
        self.assertEqual(outcome[0], "error")
        self.assertIn("the receipt printer at 127.0.0.1:%d %s" % (printer.port, reason), outcome[1])
        # Not retried behind the page's back.
        self.assertEqual(printer.connections, 1 if mode == "silent" else 0)

    def test_a_refused_connection_is_the_reason_given(self):
        self.assert_rejected("refuse", "cannot be reached")

    def test_a_printer_that_never_reads_is_the_reason_given(self):
        self.assert_rejected("silent", "did not finish reading the data (no answer within 5 s)")


class OnASerialLine(unittest.TestCase):
    """A serial printer's port, stood in for by a pseudo-terminal: the line
    settings the shop gave it stay, and the bytes still pass as they are."""

    def test_the_shops_speed_and_flow_control_are_kept(self):
        device = DevicePrinter(status=STATUS_FINE)
        self.addCleanup(device.close)
        # As `stty 9600 crtscts ixon ixoff sane` would leave it: output
        # processing, line editing and echo on.
        iflag, oflag, cflag, lflag, _, _, cc = device.line()
        device.set_line([iflag | termios.IXON | termios.IXOFF | termios.ICRNL,
                         oflag | termios.OPOST | termios.ONLCR,
                         cflag | termios.CRTSCTS | termios.CSTOPB,
                         lflag | termios.ICANON | termios.ECHO | termios.ISIG | termios.IEXTEN,
                         termios.B9600, termios.B9600, cc])
        till = Till(self, device.path)
        self.assertEqual(till.invoke("'plugin:receipt|print_raw', %s" % ALL_BYTES), ["ok", None])
        self.assertEqual(device.wait(lambda data: len(data) >= len(ALL_BYTES_VALUE)),
                         ALL_BYTES_VALUE)
        iflag, oflag, cflag, lflag, ispeed, ospeed, _ = device.line()
        self.assertEqual((ispeed, ospeed), (termios.B9600, termios.B9600))
        self.assertEqual(cflag & (termios.CRTSCTS | termios.CSTOPB),
                         termios.CRTSCTS | termios.CSTOPB)
        self.assertEqual(iflag & (termios.IXON | termios.IXOFF), termios.IXON | termios.IXOFF)
        self.assertEqual(iflag & termios.ICRNL, 0)
        self.assertEqual(oflag & termios.OPOST, 0)
        self.assertEqual(lflag & (termios.ICANON | termios.ECHO | termios.ISIG), 0)
        self.assertEqual(device.queried, 1)


class RefusedAsBefore(unittest.TestCase):
    """The texts a page got before any printer, byte for byte."""

    COMMANDS = ["plugin:receipt|print_raw", "plugin:receipt|open_drawer"]

    def test_another_origin_of_a_receipt_build(self):
        printer = Printer()
        self.addCleanup(printer.close)
        till = Till(self, printer.address())
        # The same server under another host name is another origin.
        other = "http://localhost:%d/" % till.server.port
        till.server.navigate(other)
        self.assertEqual(till.server.wait_beacon("loaded")["href"], other)
        for command in self.COMMANDS:
            self.assertEqual(till.invoke("'%s', new Uint8Array([0x41])" % command),
                             ["error", "Command %s not allowed by ACL" % command])
        self.assertEqual(printer.received, [])

    def test_an_inner_frame_gets_no_bridge(self):
        printer = Printer()
        self.addCleanup(printer.close)
        till = Till(self, printer.address())
        till.server.route("/inner.html", "<!doctype html><p>inner</p>")
        self.assertEqual(till.server.eval("""
            const frame = document.createElement('iframe');
            frame.src = '/inner.html';
            await new Promise(r => { frame.onload = r; document.body.append(frame); });
            const f = frame.contentWindow;
            return [typeof f.__KAVRU_INTERNALS__, typeof f.ipc];"""), ["undefined", "undefined"])

    def test_the_default_build_refuses_everything(self):
        printer = Printer()
        self.addCleanup(printer.close)
        till = Till(self, printer.address(), program="kavru-pos-e2e")
        for command in self.COMMANDS:
            self.assertEqual(till.invoke("'%s', new Uint8Array([0x41])" % command),
                             ["error", "Command %s not allowed by ACL" % command])
        self.assertEqual(till.server.eval(
            "return await window.print().then(() => 'printed', e => e)"),
            "Command plugin:webview|print not allowed by ACL")
        self.assertEqual(printer.received, [])


if __name__ == "__main__":
    unittest.main()
