"""The customer display: in a build with one, a second window shows the POS
origin's customer page full screen on the largest monitor other than the
main window's, for as long as there is one, and the two pages talk through
the browser's own means. Run on Xorg's dummy driver, whose outputs are
plugged in and out with RandR as a person plugs a monitor."""
import itertools
import os
import signal
import subprocess
import tempfile
import unittest

import dummy_display
from customer_windows import customer_windows
from dummy_display import XORG_DUMMY
from harness import App, PosServer, program_path, xdotool
from print_server import Printer
from shell_support import focus, geometry, visible_windows, web_process_pids, wait_for
from test_kiosk import hold_chord
from window_manager import UnderAWindowManager, ask_window_manager, window_states

X_SERVER = XORG_DUMMY

CUSTOMER_PROGRAM = "kavru-pos-e2e-customer"
CUSTOMER_PAGE = "/customer/display.html"
# Reports what it sees of its window from its first script to its load.
LAYOUT_PAGE = "/customer/layout.html"
HERE = os.path.dirname(os.path.abspath(__file__))
POS_PAGE = os.path.join(HERE, "pages", "customer", "pos.html")
CASHIER = ("DUMMY0", 1920, 1080)
SECOND = ("DUMMY1", 1024, 768)
RED, GREEN = "#FF0000", "#00FF00"
BUTTON_BLUE = "#0461FB"
# More pixels of that colour than the offline page's heading has: its button.
BUTTON_PIXELS = 5000


def colours(points):
    """The screen's colour at each (x, y), as #RRGGBB."""
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "screen.png")
        subprocess.run(["import", "-window", "root", picture], check=True, capture_output=True)
        out = []
        for x, y in points:
            text = subprocess.run(["convert", picture, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8",
                                   "txt:-"], capture_output=True, text=True, check=True).stdout
            out.append(text.split()[-2] if "#" in text else text)
        return out


def screen_text(x, y, width, height):
    """What tesseract reads in that area of the screen."""
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "area.png")
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                        picture], check=True, capture_output=True)
        return subprocess.run(["tesseract", picture, "stdout"], capture_output=True, text=True,
                              check=True).stdout


def button_blue_pixels(x, y, width, height):
    """How many pixels of that area of the screen have the offline page's
    button colour: its button fills thousands, its heading a few hundred."""
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "area.png")
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                        picture], check=True, capture_output=True)
        return int(subprocess.run(
            ["convert", picture, "-fill", "black", "+opaque", BUTTON_BLUE, "-fill", "white",
             "-opaque", BUTTON_BLUE, "-format", "%[fx:round(mean*w*h)]", "info:"],
            capture_output=True, text=True, check=True).stdout)


def inside(x, y, width, height):
    """Points well inside an area: its corners drawn in, and its middle."""
    return [(x + 20, y + 20), (x + width - 20, y + 20), (x + 20, y + height - 20),
            (x + width - 20, y + height - 20), (x + width // 2, y + height // 2)]


class Till:
    """A program on the loopback POS page (pos.html at "/"), with a customer
    display page unless it is the default build."""

    _ids = itertools.count(1)

    def __init__(self, test, program=CUSTOMER_PROGRAM, env=None, server=None):
        self.server = server or PosServer()
        if not server:
            self.server.start()
            test.addCleanup(self.server.stop)
        with open(POS_PAGE, "rb") as f:
            self.server.route("/", f.read())
        self.app = App(program=program_path(program),
                       env={"KAVRU_E2E_CUSTOMER_DISPLAY": CUSTOMER_PAGE, **(env or {})})
        test.addCleanup(self.app.cleanup)

    def start(self, wait=True):
        self.app.start()
        if wait:
            self.server.wait_beacon("pos-loaded", timeout=30)
            self.customer_loaded()
        return self

    def customer_loaded(self):
        try:
            return self.server.wait_beacon("customer-loaded", timeout=30)
        except TimeoutError as error:
            asked = [r[1] for r in self.server.requests if r[1].startswith("/customer/")]
            raise TimeoutError("%s; customer windows %s, customer requests %s, stderr: %s" % (
                error, customer_windows(), asked, self.app.stderr()[-3000:])) from None

    def pos(self, script, timeout=15):
        return self.server.eval(script, timeout=timeout, app=self.app)

    def customer(self, script, timeout=15):
        """Runs `script` (an async function body) in the customer page, sent
        there through the POS page, and returns its result."""
        command_id = next(self._ids)
        self.pos("window.commands.postMessage({id: %d, script: %r}); return 1"
                 % (command_id, script))
        while True:
            result = self.server.wait_beacon("customer-result", timeout=timeout)
            if result["id"] == command_id:
                break
        if "error" in result:
            raise RuntimeError("customer page script failed: %s" % result["error"])
        return result["value"]

    def main_window(self):
        return self.app.window_id()


class OnTwoMonitors:
    """Mixed into a test case: the cashier's monitor, DUMMY0, and the
    customer's, DUMMY1, right of it; the pointer on the cashier's, where the
    main window then opens."""

    def setUp(self):
        display = dummy_display.shared()
        for output in ("DUMMY2", "DUMMY1"):
            if any(m[0] == output for m in display.monitors()):
                display.unplug(output)
        display.plug(*SECOND, right_of="DUMMY0")
        display.wait_monitors(2)
        xdotool("mousemove", 100, 100)
        self.display = display

    def start(self, **kwargs):
        return Till(self, **kwargs).start()

    def wait_customer_window(self):
        windows = wait_for(customer_windows, timeout=10)
        self.assertEqual(len(windows), 1, windows)
        return windows[0]

    def assert_on_second_monitor(self, window, name="DUMMY1"):
        monitor = next(m for m in self.display.monitors() if m[0] == name)
        _, x, y, width, height = monitor
        self.assertTrue(wait_for(lambda: geometry(window) == {
            "window": int(window), "x": x, "y": y, "width": width, "height": height}),
            (geometry(window), monitor))
        self.assertTrue(wait_for(lambda: colours(inside(x, y, width, height)) == [RED] * 5,
                                 timeout=15), colours(inside(x, y, width, height)))


class TwoMonitors(OnTwoMonitors, UnderAWindowManager, unittest.TestCase):
    def test_the_customer_page_fills_the_second_monitor(self):
        till = self.start()
        window = self.wait_customer_window()
        self.assert_on_second_monitor(window)
        self.assertIn("FULLSCREEN", window_states(window))
        main = geometry(till.main_window())
        self.assertLessEqual(main["x"] + main["width"], CASHIER[1], main)
        middle = (main["x"] + main["width"] // 2, main["y"] + main["height"] // 2)
        self.assertEqual(colours([middle]), [GREEN])
        # Its page got the page scripts under its own label.
        self.assertEqual(till.customer("return window.__KAVRU_INTERNALS__.metadata"
                                       ".currentWindow.label"), "customer")

    def test_the_pages_talk_through_the_browser(self):
        till = self.start()
        cases = [
            ("cart.postMessage('3 items, 42000')", "customer-cart", "3 items, 42000"),
            ("localStorage.setItem('total', '42000')", "customer-storage",
             {"key": "total", "value": "42000"}),
            ("worker.port.postMessage({change: 8000})", "customer-worker", {"change": 8000}),
        ]
        for statement, beacon, expected in cases:
            with self.subTest(statement):
                till.pos(statement + "; return 1")
                self.assertEqual(till.server.wait_beacon(beacon), expected)

    def test_the_cashiers_keys_stay_with_the_pos_page(self):
        till = self.start()
        window = self.wait_customer_window()
        main = till.main_window()
        self.assertTrue(wait_for(lambda: xdotool("getactivewindow").strip() == main),
                        xdotool("getactivewindow"))
        xdotool("type", "--delay", 5, "4780012")
        # A tap on the customer's screen reaches its page, and takes nothing
        # from the cashier: the next keys go to the POS page all the same.
        xdotool("mousemove", CASHIER[1] + 300, 300, "click", 1)
        clicked = till.server.wait_beacon("customer-click")
        self.assertEqual((clicked["x"], clicked["y"]), (300, 300))
        xdotool("type", "--delay", 5, "345678")
        self.assertTrue(wait_for(lambda: till.pos("return window.typed") == "4780012345678"),
                        till.pos("return window.typed"))
        self.assertEqual(xdotool("getactivewindow").strip(), main)
        self.assertNotIn("FOCUSED", window_states(window))
        keys = [b for b in till.server.drain_beacons() if b[0] == "customer-keydown"]
        self.assertEqual(keys, [])

    def test_its_page_sees_its_monitor_from_its_first_script(self):
        # A customer page lays itself out as it loads: from its first script
        # on, its window is its monitor's size, and visible.
        self.maxDiff = None
        till = Till(self, env={"KAVRU_E2E_CUSTOMER_DISPLAY": LAYOUT_PAGE}).start(wait=False)
        cases = [
            ("present at the start", None),
            ("plugged in while the program runs", ("DUMMY1", 1280, 1024)),
        ]
        for case, plugged in cases:
            with self.subTest(case):
                if plugged:
                    self.display.unplug("DUMMY1")
                    self.assertTrue(wait_for(lambda: not customer_windows()), customer_windows())
                    self.display.plug(*plugged, right_of="DUMMY0")
                _, width, height = plugged or SECOND
                seen = till.server.wait_beacon("customer-layout", timeout=30)
                expected = {"width": width, "height": height, "visibility": "visible"}
                self.assertEqual(seen, {"start": expected, "ready": expected, "load": expected})

    def test_unplugged_and_plugged_in_again(self):
        till = self.start()
        self.wait_customer_window()
        main = till.main_window()
        before = geometry(main)
        self.display.unplug("DUMMY1")
        self.assertTrue(wait_for(lambda: not customer_windows()), customer_windows())
        self.assertEqual(till.pos("return 1 + 1"), 2)
        self.assertEqual(geometry(main), before)
        self.display.plug(*SECOND, right_of="DUMMY0")
        till.customer_loaded()
        self.assert_on_second_monitor(self.wait_customer_window())
        self.assertEqual(geometry(main), before)

    def test_the_largest_other_monitor_is_taken(self):
        # 800 x 600 first, then a larger one beside it, then that one gone.
        self.display.unplug("DUMMY1")
        self.display.plug("DUMMY1", 800, 600, right_of="DUMMY0")
        self.display.wait_monitors(2)
        self.start()
        window = self.wait_customer_window()
        self.assert_on_second_monitor(window, "DUMMY1")
        self.display.plug("DUMMY2", 1024, 768, right_of="DUMMY1")
        self.display.wait_monitors(3)
        self.assert_on_second_monitor(window, "DUMMY2")
        self.display.unplug("DUMMY2")
        self.assert_on_second_monitor(self.wait_customer_window(), "DUMMY1")

    def test_its_web_process_ended_reloads_it(self):
        till = self.start()
        self.wait_customer_window()
        pids = web_process_pids(till.app.proc.pid)
        # Both views live in one web process where WebKit allows it.
        self.assertEqual(len(pids), 1, pids)
        os.kill(pids[0], signal.SIGKILL)
        self.assertEqual(till.customer_loaded()["href"], till.server.origin + CUSTOMER_PAGE)
        till.server.wait_beacon("pos-loaded", timeout=30)
        self.assertEqual(till.customer("return 6 * 7"), 42)

    def test_its_page_stays_on_the_pos_origin(self):
        till = self.start()
        other = PosServer(port=0).start()
        self.addCleanup(other.stop)
        till.server.route("/customer/away", b"", status=302,
                          headers={"Location": other.origin + "/customer/elsewhere.html"})
        page = till.server.origin + CUSTOMER_PAGE
        cases = [
            (other.origin + "/customer/elsewhere.html", "refused"),
            ("/customer/away", "refused"),  # the POS server sends it elsewhere
            ("file:///etc/hostname", "refused"),
            # Last: the page is gone from then on.
            ("/customer/elsewhere.html", "allowed"),
        ]
        for address, outcome in cases:
            with self.subTest(address):
                # The page reports after a bounded wait whether it is still
                # there: a page refused its navigation stays.
                till.customer("""
                    window.afterReply = () => {
                      location.href = %r;
                      setTimeout(() => report("customer-stayed", location.href), 2000);
                    };
                    return 1""" % address)
                if outcome == "allowed":
                    self.assertEqual(till.server.wait_beacon("customer-elsewhere")["href"],
                                     till.server.origin + address)
                else:
                    self.assertEqual(till.server.wait_beacon("customer-stayed"), page)
        self.assertEqual(other.requests, [])

    def test_its_page_opens_no_window_and_no_dialog(self):
        till = self.start()
        self.assertEqual(till.customer("""
            const opened = window.open("/customer/elsewhere.html");
            return [opened === null, confirm("?"), prompt("?")]"""), [True, False, None])
        self.assertEqual(len(customer_windows()), 1)
        self.assertEqual(len(visible_windows(till.app)), 2, visible_windows(till.app))
        self.assertFalse([r for r in till.server.requests if r[1] == "/customer/elsewhere.html"])

    def test_the_window_manager_cannot_close_it_or_take_its_full_screen(self):
        till = self.start()
        window = self.wait_customer_window()
        ask_window_manager(window, "_NET_WM_STATE", 0, "_NET_WM_STATE_FULLSCREEN")
        ask_window_manager(window, "_NET_CLOSE_WINDOW", 0, 2)
        self.assertEqual(till.customer("return 2 + 2"), 4)
        self.assertEqual(customer_windows(), [window])
        self.assert_on_second_monitor(window)
        self.assertTrue(wait_for(lambda: "FULLSCREEN" in window_states(window)),
                        window_states(window))

    def test_it_grants_the_customer_page_nothing(self):
        printer = Printer()
        self.addCleanup(printer.close)
        till = self.start(env={"KAVRU_E2E_RECEIPT_PRINTER": printer.address()})
        invoke = """try { return ['ok', await window.__KAVRU_INTERNALS__.invoke(
                       'plugin:receipt|print_raw', new Uint8Array([0x41]))]; }
                    catch (e) { return ['error', String(e)]; }"""
        outcome = till.customer(invoke)
        self.assertEqual(outcome[0], "error", outcome)
        self.assertIn("not allowed by ACL", outcome[1])
        # The POS page's own print goes through, and is all the printer got.
        self.assertEqual(till.pos(invoke), ["ok", None])
        printer.wait(1)
        self.assertEqual(printer.received, [b"A"])

    def test_closing_the_main_window_ends_it_all(self):
        till = self.start()
        self.wait_customer_window()
        main = till.main_window()
        xdotool("windowactivate", "--sync", main)
        xdotool("key", "ctrl+w")
        self.assertEqual(till.app.wait_exit(timeout=15), 0)
        self.assertEqual(customer_windows(), [])

    def test_the_offline_page_without_its_button_until_the_pos_answers(self):
        server = PosServer()
        port = server.port
        till = Till(self, server=server)
        till.start(wait=False)
        window = self.wait_customer_window()
        _, x, y, width, height = next(m for m in self.display.monitors() if m[0] == "DUMMY1")
        self.assertTrue(wait_for(lambda: "Internet" in screen_text(x, y, width, height),
                                 timeout=30), screen_text(x, y, width, height))
        main = geometry(till.main_window())
        main_area = (main["x"], main["y"], main["width"], main["height"])
        self.assertTrue(wait_for(lambda: "Internet" in screen_text(*main_area), timeout=30),
                        screen_text(*main_area))
        # The same page, with its button on the cashier's screen only.
        self.assertGreater(button_blue_pixels(*main_area), BUTTON_PIXELS)
        self.assertLess(button_blue_pixels(x, y, width, height), BUTTON_PIXELS)
        self.assertEqual(geometry(window)["x"], x)
        # Both come back once the POS server answers.
        server.port = port
        server.start()
        self.addCleanup(server.stop)
        server.wait_beacon("pos-loaded", timeout=90)
        till.customer_loaded()


class KioskBuild(OnTwoMonitors, UnderAWindowManager, unittest.TestCase):
    """The kiosk build with a customer display: the main window locked full
    screen on the cashier's monitor, the customer's beside it, and the staff
    exit ending both."""

    def test_locked_till_with_its_customer_display(self):
        till = self.start(env={"KAVRU_E2E_KIOSK": "1"})
        window = self.wait_customer_window()
        self.assert_on_second_monitor(window)
        main = till.main_window()
        self.assertTrue(wait_for(lambda: geometry(main) == {
            "window": int(main), "x": 0, "y": 0, "width": CASHIER[1], "height": CASHIER[2]}),
            geometry(main))
        self.assertIn("FULLSCREEN", window_states(main))
        xdotool("type", "--delay", 5, "4780012345678")
        self.assertTrue(wait_for(lambda: till.pos("return window.typed") == "4780012345678"))
        question = hold_chord(self, main)
        focus(question)
        # "Bekor qilish" has the focus; "Yopish" is the next button.
        xdotool("key", "Tab", "space")
        self.assertEqual(till.app.wait_exit(timeout=30), 0)
        self.assertEqual(customer_windows(), [])


class OneMonitor(UnderAWindowManager, unittest.TestCase):
    def test_there_is_no_second_window(self):
        display = dummy_display.shared()
        for output in ("DUMMY2", "DUMMY1"):
            if any(m[0] == output for m in display.monitors()):
                display.unplug(output)
        display.wait_monitors(1)
        till = Till(self).start(wait=False)
        till.server.wait_beacon("pos-loaded", timeout=30)
        till.main_window()
        self.assertEqual(customer_windows(), [])
        self.assertFalse([r for r in till.server.requests if r[1] == CUSTOMER_PAGE])


class DefaultBuild(UnderAWindowManager, unittest.TestCase):
    def test_one_window_whatever_the_monitors(self):
        display = dummy_display.shared()
        if not any(m[0] == "DUMMY1" for m in display.monitors()):
            display.plug(*SECOND, right_of="DUMMY0")
        display.wait_monitors(2)
        till = Till(self, program="kavru-pos-e2e").start(wait=False)
        till.server.wait_beacon("pos-loaded", timeout=30)
        till.main_window()
        self.assertEqual(customer_windows(), [])
        self.assertEqual(till.pos("return 1"), 1)
        self.assertFalse([r for r in till.server.requests if r[1] == CUSTOMER_PAGE])


if __name__ == "__main__":
    unittest.main()
