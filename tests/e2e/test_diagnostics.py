"""The staff diagnostics page of a shop's build, in a real window: opened by
the menu item (the desktop build) and by holding Ctrl+Alt+Shift+D (the
kiosk, on Latin and Cyrillic layouts alike), it shows the till's name, the version, a printer out of paper, a
label printer never asked, a device there and one gone, and the run's last
failure, then goes back to the POS page by itself. The POS page cannot ask
for the report, and a build without shop settings has none of it."""
import json
import os
import shutil
import tempfile
import unittest

from harness import App, PosServer, probe_lines, program_path, wait_probe, xdotool
from ordering import key_marker
from print_server import STATUS_FINE, STATUS_PAPER_OUT, Printer
from serial_standins import SerialStandIn
from shell_support import focus, geometry, page, test_reports, visible_windows, wait_for
from test_kiosk import start_kiosk
from test_kiosk_layouts import ALT, CONTROL, LAYOUTS, SHIFT, Keyboard, layout

# The key that types D on a US keyboard, by its place (XKB's name).
D = "AC03"

RECEIPT = program_path("kavru-pos-e2e-receipt")
KIOSK = program_path("kavru-pos-e2e-kiosk")
PAGE = "kavru://localhost/diagnostics.html"
TILL = "toshkent-07"
# Long enough to read the page before it goes, short enough for a test; only
# a test program's options shorten it.
STAY_MS = 4000
INVOKE = """try { return ['ok', await window.__KAVRU_INTERNALS__.invoke(%s)]; }
            catch (e) { return ['error', e]; }"""
REFUSED = ["error", "Command plugin:diagnostics|report not allowed by ACL"]
# Where the application menu's title and its Diagnostika item sit, in window
# coordinates, with the toolkit's default theme and font on the test display
# (see test_menu): the item comes right after About.
MENU_X, MENU_Y, ITEM_Y = 40, 12, 50
POS_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Till</title></head>
<body><p>Sale</p><script src="/harness/remote.js"></script>
<script>fetch("/beacon/loaded", {method: "POST", body: JSON.stringify({href: location.href})});
</script></body></html>"""


def settings_text(receipt, label, scanner, gone):
    return """[shop]
till=%s

[printer receipt]
address=%s

[printer label]
address=%s
language=zpl
width-mm=58

[scanner]
path=%s

[device terminal]
path=%s
""" % (TILL, receipt, label, scanner, gone)


class Counter:
    """A shop's counter of stand-ins: a receipt printer out of paper, a
    label printer, a scanner on a pseudo-terminal and a device whose path is
    not there; the settings file naming them."""

    def __init__(self, test):
        self.receipt = Printer(status=STATUS_PAPER_OUT)
        test.addCleanup(self.receipt.close)
        self.label = Printer(status=STATUS_FINE)
        test.addCleanup(self.label.close)
        links = tempfile.mkdtemp(prefix="kavru-by-id-", dir="/dev/shm")
        test.addCleanup(shutil.rmtree, links, True)
        self.scanner = SerialStandIn(link_dir=links, link_name="usb-Kavru_Scanner-if00")
        test.addCleanup(self.scanner.close)
        folder = tempfile.mkdtemp()
        test.addCleanup(shutil.rmtree, folder, True)
        self.path = os.path.join(folder, "shop.conf")
        with open(self.path, "w") as f:
            f.write(settings_text(self.receipt.address(), self.label.address(), self.scanner.path,
                                  os.path.join(links, "usb-Kavru_Terminal-if00")))

    def env(self):
        return {"KAVRU_E2E_SHOP_SETTINGS": self.path,
                "KAVRU_E2E_DIAGNOSTICS_STAY_MS": str(STAY_MS)}


def invoke(server, app, command, args=None):
    return server.eval(INVOKE % ("%s, %s" % (json.dumps(command), json.dumps(args or {}))),
                       timeout=30, app=app)


def diagnostics_lines(app):
    return [line for line in probe_lines(app) if line.get("event") == "diagnostics"]


def wait_shown(test, app, count=1):
    """The diagnostics probe's `count`th line: what the page showed once it
    had its report."""
    line = wait_probe(app, lambda _: len(diagnostics_lines(app)) >= count, timeout=30,
                      what="the diagnostics page")
    line = diagnostics_lines(app)[count - 1]
    test.assertNotIn("probe_error", line, line)
    return line["page"]


class OnTheDesktop(unittest.TestCase):
    STAY_MS = STAY_MS

    def setUp(self):
        self.counter = Counter(self)
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)
        self.server.route("/", POS_PAGE)
        env = dict(self.counter.env(), KAVRU_E2E_DIAGNOSTICS_STAY_MS=str(self.STAY_MS))
        self.app = App(program=RECEIPT, env=env).start()
        self.addCleanup(self.app.cleanup)
        self.server.wait_beacon("loaded", timeout=30)
        self.window = self.app.window_id()

    def open_by_the_menu(self):
        before = len(diagnostics_lines(self.app))
        # The item takes the click once it is highlighted under the pointer,
        # which a busy machine may do after the click: the menu then closes
        # without acting, and is opened again.
        for _ in range(5):
            focus(self.window)
            xdotool("mousemove", "--window", self.window, MENU_X, MENU_Y)
            xdotool("click", 1)
            popup = wait_for(lambda: [w for w in visible_windows(self.app) if w != self.window])
            self.assertTrue(popup, "the menu opened")
            xdotool("mousemove", "--window", self.window, MENU_X + 30, MENU_Y + ITEM_Y)
            xdotool("click", 1)
            if wait_for(lambda: len(diagnostics_lines(self.app)) > before, timeout=15):
                return
            if [w for w in visible_windows(self.app) if w != self.window]:
                xdotool("key", "Escape")
                wait_for(lambda: visible_windows(self.app) == [self.window])
        self.fail("the menu item did not open the diagnostics page")

    def test_the_menu_opens_it_and_it_goes_back_by_itself(self):
        # A failure of this run, for the page to show.
        self.assertEqual(invoke(self.server, self.app, "plugin:receipt|print_raw", {"bytes": [65]}),
                         ["error", "the receipt printer is out of paper"])
        self.server.drain_beacons()
        self.open_by_the_menu()
        shown = wait_shown(self, self.app)
        self.assertEqual(shown["failure"], None)
        self.assertEqual(shown["till"], TILL)
        self.assertEqual(shown["version"], "0.1.0")
        self.assertEqual(shown["source"], "Dasturga kiritilgan")
        self.assertEqual(shown["button"], "Kassaga qaytish")
        receipt, label = shown["printers"]
        self.assertEqual(receipt[:4], ["receipt", "ESC/POS", self.counter.receipt.address(),
                                       "width-mm=80"])
        self.assertTrue(receipt[4].startswith("Qog'oz tugagan"), receipt)
        self.assertIn("qog'oz: tugagan", receipt[4])
        self.assertEqual(label[:3], ["label", "ZPL (yorliq printeri)", self.counter.label.address()])
        self.assertTrue(label[4].startswith("So'ralmaydi"), label)
        self.assertEqual(self.counter.label.queried, 0)
        scanner, terminal = shown["devices"]
        self.assertEqual(scanner[:3], ["scanner", "Skaner", self.counter.scanner.path])
        self.assertTrue(scanner[4].startswith("Ulangan"), scanner)
        self.assertEqual(terminal[:2], ["terminal", "Qurilma"])
        self.assertTrue(terminal[4].startswith("Uzilgan"), terminal)
        events = [row[1] for row in shown["errors"] if len(row) == 3]
        self.assertIn("print-failed", events)
        self.assertIn("device-gone", events)
        # Back on the POS page by itself, once its time is up.
        href = self.server.wait_beacon("loaded", timeout=30)["href"]
        self.assertEqual(href, self.server.origin + "/")

    def test_the_pos_page_cannot_ask_for_the_report(self):
        # Refused before anything was asked of the counter.
        self.assertEqual(invoke(self.server, self.app, "plugin:diagnostics|report"), REFUSED)
        self.assertEqual(self.counter.receipt.queried, 0)


class ItsButton(OnTheDesktop):
    """With the page's time far off, only its button takes the till back."""
    STAY_MS = 600000

    # The tests of the class it builds on are theirs, not this one's.
    test_the_menu_opens_it_and_it_goes_back_by_itself = None
    test_the_pos_page_cannot_ask_for_the_report = None

    def test_kassaga_qaytish_goes_back_to_the_pos_page(self):
        self.server.drain_beacons()
        self.open_by_the_menu()
        shown = wait_shown(self, self.app)
        self.assertEqual(shown["button"], "Kassaga qaytish")
        x, y = shown["button_centre"]
        menu_bar = geometry(self.window)["height"] - shown["inner_height"]
        # The page takes the click once it has seen the pointer arrive: the
        # button is clicked again until the till has gone back.
        href = None
        for _ in range(5):
            xdotool("mousemove", "--window", self.window, x, y + menu_bar)
            xdotool("click", 1)
            try:
                href = self.server.wait_beacon("loaded", timeout=5)["href"]
                break
            except TimeoutError:
                continue
        self.assertEqual(href, self.server.origin + "/")


class InTheKiosk(unittest.TestCase):
    def start(self, env):
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)
        self.server.route("/", '<!doctype html><script>location.replace("/kiosk/index.html")'
                               '</script>')
        self.app = App(program=KIOSK, env=env).start()
        self.addCleanup(self.app.cleanup)
        self.server.wait_beacon("loaded", timeout=30)
        self.window = self.app.window_id()

    def keys_seen(self):
        return page(self.server, "return window.seen.map(e => e.key)")

    def press_chord(self):
        """Ctrl+Alt+Shift+D pressed and let go at once; the keys the page saw."""
        focus(self.window)
        before = len(self.keys_seen())
        xdotool("key", "ctrl+alt+shift+d")
        key_marker(self.server)
        return [k for k in self.keys_seen()[before:] if k not in {"Control", "Alt", "Shift"}]

    def test_held_it_opens_the_page_and_the_page_never_sees_it(self):
        counter = Counter(self)
        self.start(counter.env())
        # Let go at once, it opens nothing, and the page never saw the D.
        self.assertEqual(self.press_chord(), ["Pause"])
        self.assertEqual(diagnostics_lines(self.app), [])
        self.server.drain_beacons()
        focus(self.window)
        xdotool("keydown", "ctrl+alt+shift+d")
        try:
            shown = wait_shown(self, self.app)
        finally:
            xdotool("keyup", "d", "shift", "alt", "ctrl")
        self.assertEqual(shown["till"], TILL)
        self.assertEqual(shown["version"], "0.1.0")
        self.assertTrue(shown["printers"][0][4].startswith("Qog'oz tugagan"), shown["printers"])
        self.assertTrue(shown["devices"][0][4].startswith("Ulangan"), shown["devices"])
        self.assertTrue(shown["devices"][1][4].startswith("Uzilgan"), shown["devices"])
        events = [report["event"] for report in test_reports(self.app, "kiosk")]
        self.assertEqual(events.count("diagnostics-opened"), 1, events)
        self.assertEqual(test_reports(self.app, "diagnostics")[:1], [{"event": "open"}])
        # Back on the POS page by itself.
        href = self.server.wait_beacon("loaded", timeout=30)["href"]
        self.assertEqual(href, self.server.origin + "/kiosk/index.html")
        self.assertIn({"event": "time-up"}, test_reports(self.app, "diagnostics"))
        self.assertEqual(invoke(self.server, self.app, "plugin:diagnostics|report"), REFUSED)

    def test_a_kiosk_without_shop_settings_has_no_such_chord_nor_page(self):
        self.start(None)
        self.assertEqual(self.press_chord(), ["D", "Pause"])
        self.assertEqual(invoke(self.server, self.app, "plugin:diagnostics|report"), REFUSED)
        # Its path is any unknown one: the offline page.
        text = self.server.eval('return await (await fetch("%s")).text()' % PAGE)
        self.assertIn("Internet aloqasi yo'q", text)
        self.assertNotIn("Diagnostika", text)
        self.assertEqual(test_reports(self.app, "diagnostics"), [])


class InTheKioskOnCyrillicLayouts(unittest.TestCase):
    """The chord is the same keys on a Russian or Uzbek layout, as the exit
    chord is: pressed by their place on the keyboard, D's key among them."""

    def setUp(self):
        self.keyboard = Keyboard()
        self.addCleanup(self.keyboard.close)
        self.addCleanup(self.keyboard.use, layout(), 0)
        counter = Counter(self)
        env = dict(counter.env(), KAVRU_E2E_DIAGNOSTICS_STAY_MS="1500")
        self.window = start_kiosk(self, env=env)[0]

    def keys_seen(self):
        return [key for key in page(self.server, "return window.seen.map(e => e.key)")
                if key not in {"Control", "Alt", "Shift", "Meta"}]

    def test_held_it_opens_the_page_on_each_layout_and_the_page_never_sees_it(self):
        for count, (layouts, group) in enumerate(LAYOUTS, start=1):
            with self.subTest(layouts=layouts, group=group):
                self.keyboard.use(layouts, group)
                focus(self.window)
                before = len(self.keys_seen())
                self.keyboard.tap(CONTROL, ALT, SHIFT, D)
                key_marker(self.server)
                self.assertEqual(self.keys_seen()[before:], ["Pause"])
                self.server.drain_beacons()
                self.keyboard.down(CONTROL, ALT, SHIFT, D)
                try:
                    shown = wait_shown(self, self.app, count)
                finally:
                    self.keyboard.up(D, SHIFT, ALT, CONTROL)
                self.assertEqual(shown["till"], TILL)
                self.server.wait_beacon("loaded", timeout=30)


if __name__ == "__main__":
    unittest.main()
