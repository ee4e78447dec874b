"""A shop settings file is checked when the build is configured: a fault
stops cmake before anything is built, with one message that names the
file, the line and the key in the program's own words; a good file
configures as any build does.

Each case configures a scratch tree of its own from nothing, as a shop's
first build would, without the tests (configuring only: the check needs no
build)."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import E2E_DIR

SOURCE_DIR = os.path.normpath(os.path.join(E2E_DIR, "..", ".."))
# The checker's tree in a build tree configured with a settings file.
CHECKER_DIR = "shop_settings_check"

# A restaurant's counter: the receipt printer, the kitchen's and the bar's,
# and a label printer.
RESTAURANT = """\
# The counter's printers, by the role the POS pages name them by.
[printer receipt]
address=socket://127.0.0.1:9100
width-mm=80

[printer kitchen]
address=socket://127.0.0.1:9101
width-mm=58

[printer bar]
address=bar-tickets

[printer label]
address=/dev/usb/lp1
language=zpl
width-mm=58
"""


def changed(section, old, new):
    """The restaurant's file with the line `old` of `[section]` made `new`
    (`old` None: `new` added as the section's first line)."""
    lines = RESTAURANT.splitlines()
    start = lines.index("[%s]" % section)
    if old is None:
        lines.insert(start + 1, new)
    else:
        lines[lines.index(old, start)] = new
    return "\n".join(lines) + "\n"


def line_of(text, line):
    return text.splitlines().index(line) + 1


# name, the file, its faulty line, and what the message says after "line N"
# (None: GLib's own words, in its language, which quote the line).
MALFORMED = [
    ("a bad width", changed("printer kitchen", "width-mm=58", "width-mm=90x"), "width-mm=90x",
     ', key width-mm in [printer kitchen]: a width in whole millimetres from 20 to 210, not "90x"'),
    ("an unknown key", changed("printer bar", None, "colour=red"), "colour=red",
     ", key colour in [printer bar]: no such key (address, width-mm, language)"),
    ("an unknown language", changed("printer label", "language=zpl", "language=epl"),
     "language=epl", ', key language in [printer label]: escpos, zpl or driver, not "epl"'),
    ("a section without an address",
     changed("printer bar", "address=bar-tickets", "width-mm=80"), "[printer bar]",
     ", section [printer bar]: the printer has no address"),
    ("a bad address",
     changed("printer kitchen", "address=socket://127.0.0.1:9101", "address=socket://127.0.0.1"),
     "address=socket://127.0.0.1",
     ", key address in [printer kitchen]: the printer address has no port"),
    ("a driver on a socket", changed("printer kitchen", None, "language=driver"), "language=driver",
     ", key language in [printer kitchen]: a driver is a print queue's: name a queue"),
    ("a line that is not key=value", changed("printer receipt", None, "cut paper"), "cut paper",
     None),
]


class ShopSettingsConfigure(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kavru-shop-settings-")
        cls.trees = 0

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def configure(self, text, *settings):
        """Configures a new tree with `text` as its shop settings file (None:
        without one); returns the file's path, cmake's status and all it
        printed, and the tree."""
        ShopSettingsConfigure.trees += 1
        case = os.path.join(self.work, "case%d" % self.trees)
        os.mkdir(case)
        path = os.path.join(case, "shop.conf")
        arguments = ["-DKAVRU_BUILD_TESTS=OFF"] + list(settings)
        if text is not None:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            arguments.append("-DKAVRU_SHOP_SETTINGS=" + path)
        tree = os.path.join(case, "build")
        run = subprocess.run(["cmake", "-S", SOURCE_DIR, "-B", tree] + arguments,
                             capture_output=True, text=True, stdin=subprocess.DEVNULL)
        return path, run.returncode, run.stdout + run.stderr, tree

    def stop_message(self, status, output):
        """The one message of a configure that failed, whole on its line."""
        self.assertNotEqual(status, 0, output)
        self.assertNotIn("Generating done", output)
        messages = [line.strip() for line in output.splitlines()
                    if line.strip().startswith("KAVRU_SHOP_SETTINGS=")]
        self.assertEqual(len(messages), 1, output)
        return messages[0]

    def test_a_restaurant_file_configures(self):
        _, status, output, tree = self.configure(RESTAURANT)
        self.assertEqual(status, 0, output)
        self.assertNotIn("KAVRU_SHOP_SETTINGS", output)
        # The parser did look at it.
        self.assertTrue(os.path.isdir(os.path.join(tree, CHECKER_DIR)), output)

    def test_a_build_without_the_file_builds_no_checker(self):
        _, status, output, tree = self.configure(None)
        self.assertEqual(status, 0, output)
        self.assertFalse(os.path.exists(os.path.join(tree, CHECKER_DIR)))

    def test_each_fault_stops_the_configure_at_its_line_and_key(self):
        for name, text, faulty_line, rest in MALFORMED:
            with self.subTest(name):
                path, status, output, _ = self.configure(text)
                message = self.stop_message(status, output)
                at = "KAVRU_SHOP_SETTINGS=%s: line %d" % (path, line_of(text, faulty_line))
                if rest is None:
                    self.assertTrue(message.startswith(at + ": "), message)
                    self.assertIn(faulty_line, message)
                else:
                    self.assertEqual(message, at + rest)

    def test_a_receipt_printer_named_by_the_build_and_the_file_stops_the_configure(self):
        printer = "socket://127.0.0.1:9100"
        path, status, output, _ = self.configure(RESTAURANT, "-DKAVRU_RECEIPT_PRINTER=" + printer)
        self.assertEqual(self.stop_message(status, output), (
            "KAVRU_SHOP_SETTINGS=%s with KAVRU_RECEIPT_PRINTER=%s: the receipt printer is named "
            "twice: by the build's receipt printer setting and by [printer receipt] in the shop "
            "settings") % (path, printer))
        # Without [printer receipt] the build's own receipt printer is the receipt role.
        text = RESTAURANT.replace("[printer receipt]", "[printer counter]")
        _, status, output, _ = self.configure(text, "-DKAVRU_RECEIPT_PRINTER=" + printer)
        self.assertEqual(status, 0, output)


if __name__ == "__main__":
    unittest.main()
