"""A restaurant's printers by role, named in one shop settings file: the bill
on the receipt printer, orders on the kitchen's and the bar's, labels on a
ZPL label printer, each chosen by the POS page by name; each printer has a
line of its own, so a stalled one holds no other back."""
import json
import os
import tempfile
import unittest

from escpos_image import decode
from harness import App, PosServer, program_path
from print_server import STATUS_FINE, Printer
from test_receipt_print import read_receipt, receipt_page

INVOKE = """try { return ['ok', await window.__KAVRU_INTERNALS__.invoke(%s)]; }
            catch (e) { return ['error', e]; }"""
RAW_ZPL = b"^XA^FO40,40^A0N,40,40^FDRaw label 1^FS^XZ"
# A picture of the POS origin, as a kitchen ticket's logo or a dish's photo.
LOGO = ('<svg xmlns="http://www.w3.org/2000/svg" width="240" height="80">'
        '<rect width="240" height="80" fill="black"/></svg>')


def settings_text(printers):
    """A shop settings file: {role: (address, width, language)}."""
    sections = []
    for role, (address, width, language) in printers.items():
        sections.append("[printer %s]\naddress=%s\nwidth-mm=%d\n%s" % (
            role, address, width, "language=%s\n" % language if language else ""))
    return "# The restaurant's counter\n\n" + "\n".join(sections)


def dark_rows(raster):
    """Rows at least half black: a picture, never a line of text."""
    return sum(1 for y in range(raster.height)
               if sum(raster.dot(x, y) for x in range(raster.width)) * 2 >= raster.width)


class Restaurant:
    """The receipt program with the shop's printers from a settings file."""

    def __init__(self, test, printers):
        folder = tempfile.mkdtemp()
        path = os.path.join(folder, "shop.conf")
        with open(path, "w") as f:
            f.write(settings_text(printers))
        self.server = PosServer().start()
        test.addCleanup(self.server.stop)
        self.server.route("/", receipt_page(5, "Bill of table 4"))
        self.server.route("/logo.svg", LOGO, content_type="image/svg+xml")
        self.app = App(program=program_path("kavru-pos-e2e-receipt"),
                       env={"KAVRU_E2E_SHOP_SETTINGS": path}).start()
        test.addCleanup(self.app.cleanup)
        self.server.wait_beacon("loaded")

    def invoke(self, command, args, timeout=30):
        return self.server.eval(INVOKE % ("%s, %s" % (json.dumps(command), json.dumps(args))),
                                timeout=timeout, app=self.app)


def printer(test, **kwargs):
    made = Printer(**kwargs)
    test.addCleanup(made.close)
    return made


class FourPrinters(unittest.TestCase):
    def setUp(self):
        self.receipt = printer(self, status=STATUS_FINE)
        self.kitchen = printer(self, status=STATUS_FINE)
        self.bar = printer(self, status=STATUS_FINE)
        self.label = printer(self)
        self.till = Restaurant(self, {
            "receipt": (self.receipt.address(), 80, None),
            "kitchen": (self.kitchen.address(), 58, None),
            "bar": (self.bar.address(), 58, "escpos"),
            "label": (self.label.address(), 58, "zpl"),
        })

    def test_each_gets_what_the_page_sends_it(self):
        self.assertEqual(self.till.server.eval(
            "return await window.print().then(() => 'printed', (e) => 'rejected: ' + e);",
            timeout=60), "printed")
        self.assertEqual(self.till.invoke("plugin:printer|print_html", {
            "printer": "kitchen",
            "html": "<p style='font: 24px sans-serif'>Kitchen order 12</p>"
                    "<img src='/logo.svg'><p style='font: 24px sans-serif'>Plov x 2</p>"}),
            ["ok", None])
        self.assertEqual(self.till.invoke("plugin:printer|print_raw",
                                          {"printer": "bar", "bytes": list(b"Choy x 3\n")}),
                         ["ok", None])
        _, bill = read_receipt(self.receipt.wait(1)[0])
        self.assertIn("Bill of table 4", bill)
        ticket, text = read_receipt(self.kitchen.wait(1)[0])
        self.assertEqual(ticket.width, 384)  # laid out on the kitchen's 58 mm roll
        self.assertIn("Kitchen order 12", text)
        self.assertIn("Plov x 2", text)
        # The POS origin's picture is on the ticket.
        self.assertGreaterEqual(dark_rows(ticket), 40)
        self.assertEqual(self.bar.wait(1), [b"Choy x 3\n"])
        for stand_in in (self.receipt, self.kitchen, self.bar):
            self.assertEqual(len(stand_in.received), 1)
        self.assertEqual(self.label.received, [])

    def test_the_label_printer_gets_zpl_and_is_never_asked_its_state(self):
        self.assertEqual(self.till.invoke("plugin:printer|print_html", {
            "printer": "label",
            "html": "<p style='font: bold 40px sans-serif'>Non 4500</p>"}), ["ok", None])
        self.assertEqual(self.till.invoke("plugin:printer|print_raw",
                                          {"printer": "label", "bytes": list(RAW_ZPL)}),
                         ["ok", None])
        self.assertEqual(self.till.invoke("plugin:printer|status", {"printer": "label"}),
                         ["ok", {"online": "unknown", "paper": "unknown", "cover": "unknown",
                                 "drawer": "unknown"}])
        page, raw = self.label.wait(2)
        self.assertTrue(page.startswith(b"^XA"), page[:40])
        self.assertIn(b"^GFA,", page)
        self.assertTrue(page.rstrip().endswith(b"^XZ"), page[-40:])
        self.assertNotIn(b"\x1b", page)  # no ESC/POS at all
        self.assertEqual(raw, RAW_ZPL)
        self.assertEqual(self.label.queried, 0)
        self.assertEqual(self.till.invoke("plugin:printer|open_drawer", {"printer": "label"}),
                         ["error", "the printer label has no cash drawer"])

    def test_names_and_refusals(self):
        self.assertEqual(self.till.invoke("plugin:printer|list", {}), ["ok", [
            {"name": "receipt", "address": "socket", "language": "escpos", "width_mm": 80},
            {"name": "kitchen", "address": "socket", "language": "escpos", "width_mm": 58},
            {"name": "bar", "address": "socket", "language": "escpos", "width_mm": 58},
            {"name": "label", "address": "socket", "language": "zpl", "width_mm": 58},
        ]])
        self.assertEqual(self.till.invoke("plugin:printer|print_raw",
                                          {"printer": "cellar", "bytes": [65]}),
                         ["error", "no printer is named cellar"])
        self.assertEqual(self.till.invoke("plugin:printer|status", {"printer": "cellar"}),
                         ["error", "no printer is named cellar"])
        # No name is the receipt printer; the receipt group's own commands
        # reach the same printer.
        self.assertEqual(self.till.invoke("plugin:printer|print_raw", {"bytes": [66]}),
                         ["ok", None])
        self.assertEqual(self.receipt.wait(1), [b"B"])
        for stand_in in (self.kitchen, self.bar, self.label):
            self.assertEqual(stand_in.received, [])


class OneLineEach(unittest.TestCase):
    def test_a_stalled_receipt_printer_holds_no_kitchen_order_back(self):
        receipt = printer(self, mode="silent")
        kitchen = printer(self, status=STATUS_FINE)
        till = Restaurant(self, {"receipt": (receipt.address(), 80, None),
                                 "kitchen": (kitchen.address(), 80, None)})
        outcome = till.server.eval("""
            const invoke = window.__KAVRU_INTERNALS__.invoke;
            let bill = 'pending';
            invoke('plugin:printer|print_raw', {bytes: Array.from({length: 65536}, () => 0x41)})
              .then(() => { bill = 'printed'; }, (e) => { bill = 'rejected: ' + e; });
            await invoke('plugin:printer|print_html',
                         {printer: 'kitchen', html: '<p style="font: 24px sans-serif">Lagmon x 1</p>'});
            return bill;""", timeout=60)
        self.assertEqual(outcome, "pending")
        _, text = read_receipt(kitchen.wait(1)[0])
        self.assertIn("Lagmon x 1", text)


if __name__ == "__main__":
    unittest.main()
