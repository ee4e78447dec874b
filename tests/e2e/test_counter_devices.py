"""A grocery's counter from the POS page in a real window: a Toledo scale,
a two-line pole display and a scanner in serial mode on pseudo-terminals, a
payment terminal on a loopback port, all named in the shop settings file;
each device unplugged and back."""
import json
import os
import shutil
import tempfile
import termios
import unittest

from harness import App, PosServer, program_path
from pole_screen import PoleScreen
from serial_standins import SerialStandIn, TcpStandIn
from print_server import STATUS_FINE, Printer
from test_receipt_print import read_receipt, receipt_page

INVOKE = """try { return ['ok', await window.__KAVRU_INTERNALS__.invoke(%s)]; }
            catch (e) { return ['error', e]; }"""
STABLE = b"\x02" + b"01.234\r"
# A page that keeps every scanner code and device event it hears, and a
# focused field that no scan may ever type into.
LISTEN = """
    const internals = window.__KAVRU_INTERNALS__;
    window.heard = {scanner: [], device: []};
    for (const event of ['scanner', 'device']) {
      const handler = internals.transformCallback(({payload}) => window.heard[event].push(payload));
      await internals.invoke('plugin:event|listen', {event, target: {kind: 'Any'}, handler});
    }
    document.body.insertAdjacentHTML('beforeend', '<input id="field">');
    document.getElementById('field').focus();
    return true;"""


def start_till(test, settings):
    """The receipt test program with `settings` as its shop settings file,
    on the loopback POS page: (server, app)."""
    path = os.path.join(tempfile.mkdtemp(), "shop.conf")
    with open(path, "w") as f:
        f.write(settings)
    server = PosServer().start()
    test.addCleanup(server.stop)
    server.route("/", receipt_page(3, "Grocery"))
    app = App(program=program_path("kavru-pos-e2e-receipt"),
              env={"KAVRU_E2E_SHOP_SETTINGS": path}).start()
    test.addCleanup(app.cleanup)
    server.wait_beacon("loaded")
    return server, app


def stand_ins(test, *names):
    """Serial stand-ins under stable names in /dev/, as /dev/serial/by-id/
    gives a shop: a device plugged in again keeps its name."""
    links = tempfile.mkdtemp(prefix="kavru-by-id-", dir="/dev/shm")
    test.addCleanup(shutil.rmtree, links, True)
    made = [SerialStandIn(link_dir=links, link_name=name) for name in names]
    for stand_in in made:
        test.addCleanup(stand_in.close)
    return made


def shop_settings(scale, pole, scanner, terminal, receipt):
    return """[printer receipt]
address=%s

[scale]
path=%s
protocol=toledo-8217
speed=9600
data-bits=7
parity=even
stop-bits=1

[pole-display]
path=%s
commands=escpos
columns=20
code-page=cp866

[scanner]
path=%s

[device terminal]
path=%s
""" % (receipt, scale, pole, scanner, terminal)


class Grocery(unittest.TestCase):
    def setUp(self):
        self.scale, self.pole, self.scanner = stand_ins(self, "usb-scale", "usb-pole",
                                                        "usb-scanner")
        self.terminal = TcpStandIn(echo=True)
        self.addCleanup(self.terminal.close)
        self.receipt = Printer(status=STATUS_FINE)
        self.addCleanup(self.receipt.close)
        self.scale.answer(b"W", STABLE, gap=0.002)
        self.server, self.app = start_till(self, shop_settings(
            self.scale.path, self.pole.path, self.scanner.path, self.terminal.address,
            self.receipt.address()))

    def invoke(self, command, args=None, timeout=30):
        call = json.dumps(command) + (", " + json.dumps(args) if args is not None else "")
        return self.server.eval(INVOKE % call, timeout=timeout, app=self.app)

    def test_the_sale_weighs_shows_and_prints_its_receipt(self):
        weight = self.invoke("plugin:scale|read")[1]["weight"]
        self.assertEqual(self.invoke("plugin:pole_display|show",
                                     {"lines": ["Olma %s kg" % weight, "Jami: 8 638"]}),
                         ["ok", None])
        self.assertEqual(self.server.eval(
            "return await window.print().then(() => 'printed', (e) => 'rejected: ' + e);",
            timeout=60, app=self.app), "printed")
        _, text = read_receipt(self.receipt.wait(1)[0])
        self.assertIn("Grocery", text)
        screen = PoleScreen().feed(self.pole.wait(lambda d: len(d) > 40))
        self.assertEqual(screen.lines(), ["Olma 01.234 kg      ", "Jami: 8 638         "])

    def test_the_page_reads_a_stable_weight_sent_byte_by_byte(self):
        self.assertEqual(self.invoke("plugin:scale|read"),
                         ["ok", {"weight": "01.234", "unit": "kg", "stable": True,
                                 "status": "ok"}])
        self.assertEqual(self.scale.data(), b"W")
        # The line runs at the scale's speed (a pseudo-terminal keeps eight
        # bits without parity whatever it is asked: test_device_io reads the
        # 7E1 the program asks for from its calls).
        _, _, cflag, _, ispeed, ospeed, _ = self.scale.line()
        self.assertEqual((ispeed, ospeed), (termios.B9600, termios.B9600))
        self.assertFalse(cflag & (termios.PARODD | termios.CSTOPB))

    def test_a_scale_unplugged_or_silent_rejects_and_the_next_read_works(self):
        # Two reads at once answer in order: the second waits for the first.
        outcome = self.server.eval("""
            const invoke = window.__KAVRU_INTERNALS__.invoke;
            const read = () => invoke('plugin:scale|read').then((w) => w.weight, (e) => 'error: ' + e);
            return await Promise.all([read(), read()]);""", timeout=30, app=self.app)
        self.assertEqual(outcome, ["01.234", "01.234"])
        self.scale.unplug()
        unplugged = self.invoke("plugin:scale|read")
        self.assertEqual(unplugged[0], "error")
        self.assertIn("not there", unplugged[1])
        listed = {d["name"]: d for d in self.invoke("plugin:device|list")[1]}
        self.assertEqual(listed["scale"]["answering"], False)
        # Back, but silent: the read ends in the protocol's time.
        self.scale.forget_answers()
        self.scale.plug_in()
        silent = self.invoke("plugin:scale|read")
        self.assertEqual(silent[0], "error")
        self.assertIn("did not answer", silent[1])
        self.scale.answer(b"W", STABLE)
        self.assertEqual(self.invoke("plugin:scale|read")[1]["weight"], "01.234")
        listed = {d["name"]: d for d in self.invoke("plugin:device|list")[1]}
        self.assertTrue(listed["scale"]["present"])

    def test_the_pole_display_shows_uzbek_and_russian_and_is_cleared(self):
        self.assertEqual(self.invoke("plugin:pole_display|show",
                                     {"lines": ["Jami: 12 000 soʻm", "Итого: 12 000 сум"]}),
                         ["ok", None])
        screen = PoleScreen().feed(self.pole.wait(lambda d: len(d) > 40))
        self.assertEqual(screen.lines(), ["Jami: 12 000 so'm   ", "Итого: 12 000 сум   "])
        self.assertEqual(self.invoke("plugin:pole_display|show", {"lines": ["Rahmat!"]}),
                         ["ok", None])
        self.assertEqual(self.invoke("plugin:pole_display|clear"), ["ok", None])
        screen = PoleScreen()
        screen.feed(self.pole.data())
        self.assertEqual(screen.lines(), [" " * 20, " " * 20])

    def test_fifty_scans_at_scanner_speed_reach_the_page_in_order_and_type_nothing(self):
        self.assertTrue(self.server.eval(LISTEN, app=self.app))
        codes = ["47800000%05d" % n for n in range(50)]
        self.scanner.send(b"".join(code.encode() + b"\r" for code in codes))
        heard = self.server.eval("""
            while (window.heard.scanner.length < 50) await new Promise((r) => setTimeout(r, 20));
            return [window.heard.scanner.map((p) => p.code), document.getElementById('field').value];""",
                                 timeout=30, app=self.app)
        self.assertEqual(heard, [codes, ""])

    def test_the_terminal_answers_through_the_device_event(self):
        self.assertTrue(self.server.eval(LISTEN, app=self.app))
        self.assertEqual(self.invoke("plugin:device|write",
                                     {"device": "terminal", "bytes": [2, 80, 65, 89, 3]}),
                         ["ok", None])
        self.terminal.wait(lambda d: d == b"\x02PAY\x03")
        echoed = self.server.eval("""
            const got = () => window.heard.device.flatMap((p) => p.bytes);
            while (got().length < 5) await new Promise((r) => setTimeout(r, 20));
            return [window.heard.device[0].device, got()];""", timeout=30, app=self.app)
        self.assertEqual(echoed, ["terminal", [2, 80, 65, 89, 3]])
        self.assertEqual(self.invoke("plugin:device|write", {"device": "/dev/ttyS0", "bytes": [1]}),
                         ["error", "no device is named /dev/ttyS0"])

    def test_an_unplugged_scanner_comes_back_by_itself(self):
        self.assertTrue(self.server.eval(LISTEN, app=self.app))
        self.scanner.unplug()
        gone = self.server.eval("""
            const invoke = window.__KAVRU_INTERNALS__.invoke;
            for (;;) {
              const list = await invoke('plugin:device|list');
              const scanner = list.find((d) => d.name === 'scanner');
              if (!scanner.present) return scanner;
              await new Promise((r) => setTimeout(r, 50));
            }""", timeout=30, app=self.app)
        self.assertFalse(gone["present"])
        self.scanner.plug_in()
        code = "4780000000017"
        heard = self.server.eval("""
            const invoke = window.__KAVRU_INTERNALS__.invoke;
            for (;;) {
              const list = await invoke('plugin:device|list');
              if (list.find((d) => d.name === 'scanner').present) return true;
              await new Promise((r) => setTimeout(r, 50));
            }""", timeout=30, app=self.app)
        self.assertTrue(heard)
        self.scanner.send(code.encode() + b"\r\n")
        got = self.server.eval("""
            while (window.heard.scanner.length < 1) await new Promise((r) => setTimeout(r, 20));
            return window.heard.scanner.map((p) => p.code);""", timeout=30, app=self.app)
        self.assertEqual(got, [code])

    def test_another_origin_is_refused(self):
        other = "http://localhost:%d/other" % self.server.port
        self.server.route("/other", receipt_page(3, "other"))
        self.server.navigate(other)
        self.assertEqual(self.server.wait_beacon("loaded")["href"], other)
        for command in ("plugin:scale|read", "plugin:pole_display|clear", "plugin:device|list"):
            self.assertEqual(self.invoke(command),
                             ["error", "Command %s not allowed by ACL" % command])
        self.assertEqual(self.scale.data(), b"")


class MtSicsScale(unittest.TestCase):
    """An MT-SICS balance answers SI at once: a moving weight comes with
    stable false, a settled one with stable true, and an overload rejects."""

    def test_moving_settled_and_overloaded(self):
        (scale,) = stand_ins(self, "usb-balance")
        server, app = start_till(self, "[scale]\npath=%s\nprotocol=mt-sics\n" % scale.path)
        read = INVOKE % json.dumps("plugin:scale|read")
        for reply, expected in [
                (b"S D     0.512 kg\r\n",
                 ["ok", {"weight": "0.512", "unit": "kg", "stable": False, "status": "moving"}]),
                (b"S S     0.500 kg\r\n",
                 ["ok", {"weight": "0.500", "unit": "kg", "stable": True, "status": "ok"}]),
                (b"S +\r\n", ["error", "the scale is over its capacity"])]:
            scale.forget_answers()
            scale.answer(b"SI\r\n", reply)
            self.assertEqual(server.eval(read, timeout=30, app=app), expected)


class GarbageFromEveryDevice(unittest.TestCase):
    """Garbage, invalid UTF-8 and endless lines from the scanner and the
    scale leave the program running and the next exchange sound."""

    def test_the_till_keeps_working(self):
        scale, scanner = stand_ins(self, "usb-scale", "usb-scanner")
        server, app = start_till(self, "[scale]\npath=%s\nprotocol=toledo-8217\n"
                                 "[scanner]\npath=%s\n" % (scale.path, scanner.path))
        self.assertTrue(server.eval(LISTEN, app=app))
        # A megabyte with no line end, invalid UTF-8, then a good code.
        scanner.send(bytes(range(256)).replace(b"\r", b"").replace(b"\n", b"") * 4096)
        scanner.send(b"\xff\xfe\xc3\r4780000000024\r")
        codes = server.eval("""
            while (window.heard.scanner.length < 2) await new Promise((r) => setTimeout(r, 20));
            return window.heard.scanner.map((p) => p.code);""", timeout=60, app=app)
        self.assertEqual(len(codes), 2)
        self.assertLessEqual(len(codes[0].encode()), 256 * 3)  # bounded, as UTF-8
        self.assertEqual(codes[1], "4780000000024")
        scale.answer(b"W", b"\x02\x80\x81garbage\r" + b"\x02" + b"01.000\r")
        answer = server.eval(INVOKE % json.dumps("plugin:scale|read"), timeout=30, app=app)
        self.assertEqual(answer[0], "error")
        scale.forget_answers()
        scale.answer(b"W", b"\x02" + b"02.500\r")
        self.assertEqual(server.eval(INVOKE % json.dumps("plugin:scale|read"), timeout=30,
                                     app=app)[1]["weight"], "02.500")


if __name__ == "__main__":
    unittest.main()
