"""window.print() in a build with a receipt printer: the POS page printed with
no dialog, as ESC/POS raster to a printer without a driver (a raw queue of a
real print server of the test's own, a loopback socket printer, a device
stand-in) or as a document to a queue with a driver; always the document that
asked, in the order asked, and no print dialog from any frame in any build."""
import json
import os
import re
import subprocess
import tempfile
import threading
import unittest

from escpos_image import decode
from harness import App, PosServer, program_path, wait_for
from print_server import (REALTIME_PULSE_PIN2, STATUS_COVER_OPEN, STATUS_FINE, STATUS_PAPER_OUT,
                          DevicePrinter, Printer, PrintServer)
from test_print_dialog import print_dialogs

MM = 72 / 25.4  # points per millimetre
PRINT = "return await window.print().then(() => 'printed', (e) => 'rejected: ' + e);"
INVOKE = """try { return ['ok', await window.__KAVRU_INTERNALS__.invoke(%s)]; }
            catch (e) { return ['error', e]; }"""
RECEIPT_PROGRAM = "kavru-pos-e2e-receipt"


def receipt_page(lines, heading="Kavru test shop receipt"):
    rows = "\n".join("<div class='row'>Line %d Non 1 x 4500 = 4500</div>" % n
                     for n in range(1, lines + 1))
    return """<!doctype html><html><head><meta charset="utf-8"><title>Receipt</title>
<style>
  body { margin: 0; font: 14px sans-serif; }
  .row { padding: 2px 8px; }
  #print-only { display: none; }
  @media print { #screen-only { display: none; } #print-only { display: block; } }
</style></head><body>
<div id="screen-only">Screen only buttons</div>
<div id="print-only">%s</div>
%s
<div class="row">Total paid</div>
<script src="/harness/remote.js"></script>
<script>fetch("/beacon/loaded", {method: "POST", body: JSON.stringify({href: location.href})});</script>
</body></html>""" % (heading, rows)


def pdf_facts(data):
    """Pages, page size in points, the text, and the lowest text's bottom."""
    with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
        f.write(data)
        f.flush()
        info = subprocess.run(["pdfinfo", f.name], capture_output=True, text=True, check=True).stdout
        text = subprocess.run(["pdftotext", "-layout", f.name, "-"], capture_output=True, text=True,
                              check=True).stdout
        boxes = subprocess.run(["pdftotext", "-bbox", f.name, "-"], capture_output=True, text=True,
                               check=True).stdout
    pages = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    width, height = map(float, re.search(r"^Page size:\s+([\d.]+) x ([\d.]+) pts", info, re.M).groups())
    bottoms = [float(y) for y in re.findall(r'yMax="([\d.]+)"', boxes)]
    return pages, width, height, text, max(bottoms) if bottoms else 0


def read_receipt(data):
    """The raster a printer got, and its text as OCR reads it."""
    raster = decode(data)
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "receipt.pgm")
        raster.save_pgm(picture, scale=1)
        text = subprocess.run(["tesseract", picture, "stdout"], capture_output=True, text=True,
                              check=True).stdout
    return raster, text


def is_whole_receipt(data):
    try:
        return decode(data).cut_after_image
    except ValueError:
        return False


class Till:
    """The receipt program printing to `printer`, on the loopback POS page."""

    def __init__(self, test, printer, cups=None, width=80, page=None, program=RECEIPT_PROGRAM,
                 routes=None):
        env = {"KAVRU_E2E_RECEIPT_PRINTER": printer, "KAVRU_E2E_RECEIPT_WIDTH": str(width)}
        if cups:
            env.update(cups.env())
        self.server = PosServer().start()
        test.addCleanup(self.server.stop)
        self.server.route("/", page or receipt_page(40))
        for path, (body, content_type) in (routes or {}).items():
            self.server.route(path, body, content_type=content_type)
        self.app = App(program=program_path(program), env=env).start()
        test.addCleanup(self.app.cleanup)
        self.server.wait_beacon("loaded")

    def print_page(self):
        return self.server.eval(PRINT, timeout=90, app=self.app)

    def invoke(self, args, timeout=30):
        return self.server.eval(INVOKE % args, timeout=timeout, app=self.app)


def socket_printer(test, **kwargs):
    printer = Printer(**kwargs)
    test.addCleanup(printer.close)
    return printer


class RasterForPrintersWithoutADriver(unittest.TestCase):
    def assert_receipt(self, data, dots, first="Kavru test shop receipt", last="Total paid"):
        raster, text = read_receipt(data)
        self.assertEqual(raster.width, dots)
        self.assertTrue(raster.cut_after_image)
        self.assertIn(first, text)
        self.assertIn(last, text)
        self.assertNotIn("Screen only", text)
        return raster, text

    def test_a_raw_queue_gets_the_page_as_raster_at_the_rolls_dots(self):
        cups = PrintServer().start()
        self.addCleanup(cups.cleanup)
        printer = socket_printer(self)
        cups.add_queue("receipts", printer)
        till = Till(self, "receipts", cups)
        self.assertEqual(till.print_page(), "printed")
        self.assertEqual(print_dialogs(), [])
        self.assertEqual(len(cups.jobs("receipts")), 1)
        self.assert_receipt(printer.wait(1, timeout=60)[0], 576)

    def test_a_long_receipt_on_58_mm_is_one_strip(self):
        printer = socket_printer(self, status=STATUS_FINE)
        till = Till(self, printer.address(), width=58, page=receipt_page(120))
        self.assertEqual(till.print_page(), "printed")
        raster, text = self.assert_receipt(printer.wait(1)[0], 384)
        self.assertIn("Line 120", text)
        self.assertEqual(printer.queried, 1)
        # 120 rows of about 20 CSS px, far longer than any sheet.
        self.assertGreater(raster.height / 8, 297)

    def test_a_usb_device_gets_the_receipt(self):
        device = DevicePrinter(status=STATUS_FINE)
        self.addCleanup(device.close)
        till = Till(self, device.path)
        self.assertEqual(till.print_page(), "printed")
        self.assert_receipt(device.wait(is_whole_receipt), 576)
        self.assertEqual(device.queried, 1)


class DocumentsForQueuesWithADriver(unittest.TestCase):
    def setUp(self):
        self.cups = PrintServer().start()
        self.addCleanup(self.cups.cleanup)
        self.printer = socket_printer(self)
        self.cups.add_queue("receipts", self.printer, driver="pdf")

    def assert_one_strip(self, lines):
        till = Till(self, "receipts", self.cups, page=receipt_page(lines))
        self.assertEqual(till.print_page(), "printed")
        self.assertEqual(len(self.cups.jobs("receipts")), 1)
        data = self.printer.wait(1, timeout=60)[0]
        self.assertTrue(data.startswith(b"%PDF"), data[:40])
        pages, width, height, text, bottom = pdf_facts(data)
        self.assertEqual(pages, 1)
        self.assertAlmostEqual(width / MM, 80, delta=0.5)
        self.assertGreater(height, bottom)
        self.assertLessEqual((height - bottom) / MM, 10, (height, bottom))
        for shown in ["Kavru test shop receipt", "Line 1 ", "Line %d " % lines, "Total paid"]:
            self.assertIn(shown, text)
        self.assertNotIn("Screen only", text)
        return height

    def test_a_receipt_prints_on_one_strip_of_the_roll(self):
        self.assert_one_strip(40)

    def test_a_long_receipt_is_still_one_strip(self):
        height = self.assert_one_strip(300)
        self.assertGreater(height / MM, 297)  # longer than any sheet

    def test_failures_reject_with_the_reason_and_print_nothing(self):
        till = Till(self, "receipts", self.cups, page=receipt_page(5))
        self.cups.disable("receipts")
        self.assertTrue(till.print_page().startswith("rejected: the print queue receipts is stopped"))
        self.cups.stop()
        self.assertTrue(till.print_page().startswith("rejected: the print server cannot be reached"))
        self.assertEqual(self.printer.received, [])

    def test_a_missing_queue_is_the_reason_given(self):
        till = Till(self, "nosuch", self.cups, page=receipt_page(5))
        self.assertEqual(till.print_page(), "rejected: the print queue nosuch does not exist")
        self.assertEqual(self.cups.jobs("receipts"), [])


class TheDocumentThatAsked(unittest.TestCase):
    """print() and at once the next page: the page that asked is printed,
    once, and then the next page loads."""

    def print_then_leave(self, next_address):
        printer = socket_printer(self, status=STATUS_FINE)
        till = Till(self, printer.address(), page=receipt_page(5, "Receipt of sale A"))
        till.server.route("/next", receipt_page(5, "Receipt of sale B"))
        next_url = next_address % till.server.port
        till.server.after_reply("window.print(); location.href = %s;" % json.dumps(next_url))
        self.assertEqual(till.server.wait_beacon("loaded", timeout=30)["href"], next_url)
        first = printer.wait(1)[0]
        _, text = read_receipt(first)
        self.assertIn("sale A", text)
        self.assertNotIn("sale B", text)
        # Nothing else was printed: bytes the POS page sends after it arrive
        # next. Another origin's page cannot send them; the till goes back.
        pos = "http://127.0.0.1:%d/" % till.server.port
        if not next_url.startswith(pos):
            till.server.navigate(pos)
            self.assertEqual(till.server.wait_beacon("loaded", timeout=30)["href"], pos)
        self.assertEqual(till.invoke("'plugin:receipt|print_raw', new Uint8Array([0x41])"),
                         ["ok", None])
        self.assertEqual(printer.wait(2)[1], b"A")
        self.assertEqual(len(printer.received), 2)

    def test_then_a_page_of_the_same_origin(self):
        self.print_then_leave("http://127.0.0.1:%d/next")

    def test_then_a_page_of_another_origin(self):
        self.print_then_leave("http://localhost:%d/next")


class OneQueue(unittest.TestCase):
    def test_prints_and_raw_bytes_leave_in_the_order_asked_each_once(self):
        printer = socket_printer(self, status=STATUS_FINE)
        till = Till(self, printer.address(), page=receipt_page(3))
        outcome = till.server.eval("""
            const internals = window.__KAVRU_INTERNALS__;
            const raw = (byte) => internals.invoke('plugin:receipt|print_raw', new Uint8Array([byte]));
            const all = [raw(0x41)];
            for (let i = 0; i < 5; i++) all.push(window.print());
            all.push(raw(0x42));
            return (await Promise.allSettled(all)).map((o) => o.status);""", timeout=120)
        self.assertEqual(outcome, ["fulfilled"] * 7)
        received = printer.wait(7, timeout=60)
        self.assertEqual(received[0], b"A")
        self.assertEqual(received[6], b"B")
        for receipt in received[1:6]:
            self.assertTrue(is_whole_receipt(receipt))
        self.assertEqual(len(printer.received), 7)

    def test_a_printer_that_keeps_its_connection_open_has_printed(self):
        printer = socket_printer(self, mode="linger")
        till = Till(self, printer.address(), page=receipt_page(3))
        self.assertEqual(till.invoke("'plugin:receipt|print_raw', new Uint8Array([0x41])"),
                         ["ok", None])
        self.assertEqual(till.print_page(), "printed")
        self.assertEqual(printer.wait(2)[0], b"A")


class PrinterStatus(unittest.TestCase):
    def each_printer(self, answers, reasons):
        """A socket printer and a device answering `answers`, and a raw
        queue and a driver's queue of a print server reporting `reasons`:
        each as its address, the print server, and what it has printed."""
        printer = socket_printer(self, status=answers)
        yield "socket", printer.address(), None, lambda: b"".join(printer.received)
        device = DevicePrinter(status=answers)
        self.addCleanup(device.close)
        yield "device", device.path, None, device.data
        cups = PrintServer().start()
        self.addCleanup(cups.cleanup)
        for driver in ["raw", "pdf"]:
            behind = socket_printer(self)
            cups.add_queue(driver, behind, driver=driver)
            cups.set_reasons(driver, *reasons)
            yield "queue " + driver, driver, cups, lambda behind=behind: b"".join(behind.received)

    def assert_refused_and_the_drawer_opens(self, answers, reasons, refusal):
        """No receipt goes to a printer stopped by its paper or its cover,
        whichever way it is reached; its drawer still opens, by the pulse
        it runs at once."""
        for name, address, cups, printed in self.each_printer(answers, reasons):
            with self.subTest(name):
                till = Till(self, address, cups, page=receipt_page(3))
                try:
                    self.assertEqual(till.print_page(), "rejected: " + refusal)
                    self.assertEqual(till.invoke("'plugin:receipt|open_drawer'"), ["ok", None])
                    wait_for(lambda: len(printed()) >= len(REALTIME_PULSE_PIN2), timeout=30)
                    self.assertEqual(printed(), REALTIME_PULSE_PIN2)
                    if cups:
                        self.assertEqual(len(cups.jobs(address)), 1)
                finally:
                    # The next till takes the same port.
                    till.app.cleanup()
                    till.server.stop()

    def test_paper_out_refuses_a_receipt_and_the_drawer_still_opens(self):
        self.assert_refused_and_the_drawer_opens(STATUS_PAPER_OUT, ["media-empty-error"],
                                                 "the receipt printer is out of paper")

    def test_an_open_cover_refuses_a_receipt_and_the_drawer_still_opens(self):
        self.assert_refused_and_the_drawer_opens(STATUS_COVER_OPEN, ["cover-open-error"],
                                                 "the receipt printer's cover is open")

    def test_the_status_command_names_each_part(self):
        device = DevicePrinter(status=b"\x16\x12\x1e")  # drawer open, paper near its end
        self.addCleanup(device.close)
        till = Till(self, device.path, page=receipt_page(3))
        self.assertEqual(till.invoke("'plugin:receipt|status'"),
                         ["ok", {"online": "online", "paper": "near_end", "cover": "closed",
                                 "drawer": "open"}])
        self.assertEqual(device.data(), b"")

    def test_a_printer_that_does_not_answer_is_unknown_and_still_prints(self):
        printer = socket_printer(self)
        till = Till(self, printer.address(), page=receipt_page(3))
        self.assertEqual(till.invoke("'plugin:receipt|status'"),
                         ["ok", {"online": "unknown", "paper": "unknown", "cover": "unknown",
                                 "drawer": "unknown"}])
        self.assertEqual(till.print_page(), "printed")
        self.assertTrue(is_whole_receipt(printer.wait(1)[0]))


# The frame answers once its print() calls have returned: a dialog would
# hold them (and the answer) until it closed.
FRAME_PRINT = """
    const frame = document.createElement('iframe');
    frame.src = %r;
    await new Promise((r) => { frame.onload = r; document.body.append(frame); });
    const answered = new Promise((r) => addEventListener('message', (e) => {
      if (e.source === frame.contentWindow) r(e.data);
    }));
    frame.contentWindow.postMessage('print', '*');
    return await answered;"""
FRAME_PAGE = """<!doctype html><p>inner</p>
<script>addEventListener('message', (e) => {
  print(); print(); e.source.postMessage('printed', '*');
});</script>"""


class FramesPrint(unittest.TestCase):
    """A frame's own print() opens no dialog in any build. In a receipt build
    a frame of the POS origin prints its own document on the receipt
    printer, and a frame of another origin prints nothing."""

    def frames_print(self, till):
        till.server.route("/inner.html", FRAME_PAGE)
        for address in ["/inner.html", "http://localhost:%d/inner.html" % till.server.port]:
            self.assertEqual(till.server.eval(FRAME_PRINT % address), "printed")

    def test_in_a_receipt_build(self):
        printer = socket_printer(self, status=STATUS_FINE)
        till = Till(self, printer.address(), page=receipt_page(3))
        self.frames_print(till)
        self.assertEqual(till.print_page(), "printed")
        self.assertEqual(print_dialogs(), [])
        # The POS frame's two prints, then the page's own: the other
        # origin's frame printed nothing in between.
        received = printer.wait(3)
        self.assertEqual([("inner" in read_receipt(r)[1]) for r in received], [True, True, False])
        self.assertIn("Total paid", read_receipt(received[2])[1])
        self.assertEqual(len(printer.received), 3)

    def test_in_the_default_build(self):
        printer = socket_printer(self)
        till = Till(self, printer.address(), page=receipt_page(3), program="kavru-pos-e2e")
        self.frames_print(till)
        self.assertEqual(till.print_page(),
                         "rejected: Command plugin:webview|print not allowed by ACL")
        self.assertEqual(print_dialogs(), [])
        self.assertEqual(printer.received, [])


# A single-page POS app's sale screen: the cart lives in script, the amount
# tendered in a field, and the receipt is printed the way printing libraries
# do it, through a hidden frame of the page's own origin.
SALE_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Sale</title>
<script>
  document.write('<link rel="stylesheet" href="http://localhost:' + location.port +
                 '/cdn/receipt.css">');
</script>
<style>body { margin: 0; font: 16px sans-serif; } .row { padding: 2px 8px; }</style>
</head><body>
<div id="app"></div>
<input id="tendered" class="row">
<script src="/harness/remote.js"></script>
<script>
  const cart = {
    lines: ["Non 1 x 4500", "Choy 2 x 3000"],
    clear() { this.lines = []; render(); },
  };
  function render() {
    document.getElementById("app").innerHTML = cart.lines.length
      ? cart.lines.map((l) => "<div class='row'>" + l + "</div>").join("")
      : "<div class='row'>EMPTY CART</div>";
  }
  render();
  function printThroughAFrame(html) {
    const frame = document.createElement("iframe");
    frame.style.cssText = "position:absolute;width:0;height:0;border:0";
    document.body.appendChild(frame);
    frame.contentDocument.open();
    frame.contentDocument.write(html);
    frame.contentDocument.close();
    frame.contentWindow.print();
    frame.remove();
  }
  fetch("/beacon/loaded", {method: "POST", body: JSON.stringify({href: location.href})});
</script>
</body></html>"""
# A style sheet of another origin, as from a CDN: its print rules cannot be
# read by the page, and they make the printed receipt much taller than the
# screen's layout.
CDN_SHEET = """@media print {
  #tendered { border: 0; }
  #app .row { padding: 30px 8px; font-size: 20px; }
  .screen-only { display: none; }
}"""


class AsTheDocumentWasAtPrint(unittest.TestCase):
    """What a browser's print() captures is the page at the call: the
    receipt holds that, whatever the page does next."""

    def sale(self):
        printer = socket_printer(self, status=STATUS_FINE)
        till = Till(self, printer.address(), page=SALE_PAGE,
                    routes={"/cdn/receipt.css": (CDN_SHEET, "text/css")})
        return printer, till

    def test_print_then_clear_in_one_task_prints_the_cart(self):
        printer, till = self.sale()
        till.server.eval("""
            document.getElementById("tendered").value = "Tendered 20000";
            window.print(); cart.clear();
            document.getElementById("tendered").value = "";
            return true;""")
        _, text = read_receipt(printer.wait(1)[0])
        self.assertIn("Choy 2 x 3000", text)
        self.assertIn("Tendered 20000", text)
        self.assertNotIn("EMPTY CART", text)

    def test_a_hidden_frame_of_the_page_prints_its_receipt(self):
        printer, till = self.sale()
        till.server.eval("""
            printThroughAFrame("<div class='row'>Frame receipt 7</div>" +
                               "<div class='row'>Jami 10500</div>");
            cart.clear();
            return true;""")
        _, text = read_receipt(printer.wait(1)[0])
        self.assertIn("Frame receipt 7", text)
        self.assertIn("Jami 10500", text)
        self.assertNotIn("Non 1 x 4500", text)
        self.assertEqual(print_dialogs(), [])

    def test_a_long_receipt_with_its_print_rules_on_a_cdn_prints_whole(self):
        printer, till = self.sale()
        outcome = till.server.eval("""
            cart.lines = Array.from({length: 60}, (_, i) => "Line " + (i + 1) + " Non 1 x 4500");
            cart.lines.push("Total paid");
            render();
            document.body.insertAdjacentHTML("afterbegin", "<div class='screen-only'>Screen only</div>");
            return await window.print().then(() => "printed", (e) => "rejected: " + e);""",
                                   timeout=90)
        self.assertEqual(outcome, "printed")
        raster, text = read_receipt(printer.wait(1)[0])
        self.assertIn("Line 1 ", text)
        self.assertIn("Line 60", text)
        self.assertIn("Total paid", text)
        self.assertNotIn("Screen only", text)
        # The CDN's padding is in force: 61 rows of about 80 CSS px, some
        # 20 mm each on the paper, where the screen's rows take 7.
        self.assertGreater(raster.height / 8, 61 * 15)

    def test_five_prints_then_the_next_sale_print_five_receipts_of_this_one(self):
        printer, till = self.sale()
        till.server.route("/next", receipt_page(3, "Receipt of sale B"))
        next_url = "http://127.0.0.1:%d/next" % till.server.port
        till.server.after_reply(
            "for (let i = 0; i < 5; i++) window.print(); location.href = %s;" % json.dumps(next_url))
        self.assertEqual(till.server.wait_beacon("loaded", timeout=30)["href"], next_url)
        received = printer.wait(5, timeout=60)
        for receipt in received:
            _, text = read_receipt(receipt)
            self.assertIn("Choy 2 x 3000", text)
            self.assertNotIn("sale B", text)
        self.assertEqual(till.invoke("'plugin:receipt|print_raw', new Uint8Array([0x41])"),
                         ["ok", None])
        self.assertEqual(printer.wait(6)[5], b"A")


# A page whose policy keeps the bridge endpoint out: its invocations take the
# message channel.
CHANNEL_ONLY = {"Content-Security-Policy": "connect-src 'self'"}


class ChannelSender(unittest.TestCase):
    """A page of another origin that starts a slow navigation to the POS
    origin, and asks for the drawer meanwhile, is refused: the sender is the
    committed document, not the address being loaded."""

    def asks_while_loading(self, start_navigation):
        printer = socket_printer(self, status=STATUS_FINE)
        till = Till(self, printer.address(), page=receipt_page(3))
        release = threading.Event()
        self.addCleanup(release.set)

        def slow(handler):
            release.wait(30)
            handler._send(200, receipt_page(3, "slow"))
        till.server.routes["/slow"] = slow
        till.server.route("/redirect", "", status=302,
                          headers={"Location": "http://127.0.0.1:%d/slow" % till.server.port})
        other = "http://localhost:%d/other" % till.server.port
        till.server.route("/other", receipt_page(3, "other"), headers=CHANNEL_ONLY)
        till.server.navigate(other)
        self.assertEqual(till.server.wait_beacon("loaded")["href"], other)
        # The outcome goes out as a beacon, which the navigation under way
        # does not cancel.
        till.server.after_reply("""
            location.href = %s;
            const send = (o) => navigator.sendBeacon('/beacon/outcome', JSON.stringify(o));
            window.__KAVRU_INTERNALS__.invoke('plugin:receipt|open_drawer')
              .then((v) => send(['ok', v]), (e) => send(['error', String(e)]));""" % json.dumps(start_navigation(till.server.port)))
        self.assertEqual(till.server.wait_beacon("outcome"),
                         ["error", "Command plugin:receipt|open_drawer not allowed by ACL"])
        release.set()
        self.assertEqual(printer.received, [])

    def test_a_slow_navigation(self):
        self.asks_while_loading(lambda port: "http://127.0.0.1:%d/slow" % port)

    def test_a_navigation_the_server_redirects(self):
        self.asks_while_loading(lambda port: "http://localhost:%d/redirect" % port)


if __name__ == "__main__":
    unittest.main()
