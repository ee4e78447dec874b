"""window.print() in a build with a receipt printer: the POS page printed with
no dialog to a queue of a real print server of the test's own, whose raw
queue passes the document to a loopback printer that keeps it."""
import os
import re
import subprocess
import tempfile
import unittest

from harness import App, PosServer, program_path
from print_server import Printer, PrintServer
from test_print_dialog import print_dialogs

MM = 72 / 25.4  # points per millimetre
PRINT = "return await window.print().then(() => 'printed', (e) => 'rejected: ' + e);"


def receipt_page(lines):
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
<div id="print-only">Kavru test shop receipt</div>
%s
<div class="row">Total paid</div>
<script src="/harness/remote.js"></script>
<script>fetch("/beacon/loaded", {method: "POST", body: JSON.stringify({href: location.href})});</script>
</body></html>""" % rows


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


class SilentPrint(unittest.TestCase):
    def start(self, lines=40, queue="receipts"):
        self.cups = PrintServer().start()
        self.addCleanup(self.cups.cleanup)
        self.printer = Printer()
        self.addCleanup(self.printer.close)
        self.cups.add_queue("receipts", self.printer)
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)
        self.server.route("/", receipt_page(lines))
        env = dict(self.cups.env(), KAVRU_E2E_RECEIPT_PRINTER=queue)
        self.app = App(program=program_path("kavru-pos-e2e-receipt"), env=env).start()
        self.addCleanup(self.app.cleanup)
        self.server.wait_beacon("loaded")

    def print_page(self):
        return self.server.eval(PRINT, timeout=90, app=self.app)

    def assert_one_strip(self, lines):
        self.assertEqual(self.print_page(), "printed")
        self.assertEqual(print_dialogs(), [])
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
        self.start(lines=40)
        self.assert_one_strip(40)

    def test_a_long_receipt_is_still_one_strip(self):
        self.start(lines=300)
        height = self.assert_one_strip(300)
        self.assertGreater(height / MM, 297)  # longer than any sheet

    def test_failures_reject_with_the_reason_and_print_nothing(self):
        self.start(lines=5)
        self.cups.disable("receipts")
        self.assertTrue(self.print_page().startswith("rejected: the print queue receipts is stopped"))
        self.cups.stop()
        self.assertTrue(self.print_page().startswith("rejected: the print server cannot be reached"))
        self.assertEqual(self.printer.received, [])

    def test_a_missing_queue_is_the_reason_given(self):
        self.start(lines=5, queue="nosuch")
        self.assertEqual(self.print_page(), "rejected: the print queue nosuch does not exist")
        self.assertEqual(self.cups.jobs("receipts"), [])


if __name__ == "__main__":
    unittest.main()
