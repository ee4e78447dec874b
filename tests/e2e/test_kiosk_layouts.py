"""The kiosk's keys on keyboard layouts of another script: with a Russian or
Uzbek layout active, the keys that would leave the window stay swallowed,
letters reach the page as that layout types them, and holding
Ctrl+Alt+Shift+Q still asks "Kavru POS yopilsinmi?". The keys are pressed by
their place on the keyboard, as a keyboard sends them, whichever group the
layout is in and also where no Latin layout is configured at all."""
import ctypes
import os
import re
import subprocess
import unittest

from harness import xdotool
from ordering import key_marker
from shell_support import focus, page, wait_for
from test_kiosk import kiosk_events, question_windows, start_kiosk
from window_manager import UnderAWindowManager

# The configured layouts and the group that is active: in each, the Cyrillic
# layout types, and the Latin one (if any) stands in the first group or the
# second.
LAYOUTS = [("ru,us", 0), ("us,uz", 1), ("ru", 0)]

# XKB's names of the keys by their place: <AD01> is the key that types Q on
# a US keyboard.
CONTROL, ALT, SHIFT = "LCTL", "LALT", "LFSH"
Q, W, H, M, C = "AD01", "AD02", "AC06", "AB07", "AB03"
# A word on the same keys in both Cyrillic layouts: the currency.
SUM = (["AB03", "AD03", "AB04"], "сум")
MODIFIERS = {"Control", "Alt", "Shift", "Meta"}
XKB_USE_CORE_KEYBOARD = 0x100


def key_codes():
    """The display's key codes by XKB key name, from its keymap."""
    keymap = subprocess.run(["xkbcomp", "-w0", "-xkb", os.environ["DISPLAY"], "-"],
                            capture_output=True, text=True, check=True).stdout
    keycodes = keymap.split("xkb_types", 1)[0]
    return {name: int(code) for name, code in re.findall(r"<(\w+)>\s*=\s*(\d+);", keycodes)}


def layout():
    query = subprocess.run(["setxkbmap", "-query"], capture_output=True, text=True,
                           check=True).stdout
    return re.search(r"^layout:\s*(\S+)", query, re.M).group(1)


class Keyboard:
    """Presses keys by their place on the keyboard through XTest, as a real
    keyboard does: the X server types them with the layout and group that are
    active. xdotool would not do: it sends a key code with the first group
    locked for the time of the key, so a layout in any other group would
    never type."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XkbLockGroup.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                 ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the display")
        self.codes = key_codes()

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def _send(self, keys, down):
        for key in keys:
            self.xtest.XTestFakeKeyEvent(self.display, self.codes[key], down, 0)
        self.x11.XSync(self.display, 0)

    def down(self, *keys):
        self._send(keys, True)

    def up(self, *keys):
        self._send(keys, False)

    def tap(self, *keys):
        """Presses `keys` in order and lets them go in the reverse order."""
        self.down(*keys)
        self.up(*reversed(keys))

    def use(self, layouts, group):
        """Configures `layouts` and makes `group` the active one."""
        subprocess.run(["setxkbmap", "-layout", layouts], check=True)
        self.x11.XkbLockGroup(self.display, XKB_USE_CORE_KEYBOARD, group)
        self.x11.XSync(self.display, 0)


class KioskOnCyrillicLayouts(UnderAWindowManager, unittest.TestCase):
    def setUp(self):
        # The X server goes back to its own keymap only when its last client
        # leaves, and the window manager stays for the class.
        self.keyboard = Keyboard()
        self.addCleanup(self.keyboard.close)
        self.addCleanup(self.keyboard.use, layout(), 0)
        self.window = start_kiosk(self)[0]
        page(self.server, """
            window.codes = [];
            document.addEventListener("keydown", e => window.codes.push(e.code), true);
            return 0""")

    def keys_seen(self):
        return [key for key in page(self.server, "return window.seen.map(e => e.key)")
                if key not in MODIFIERS]

    def pressed(self, *keys):
        """What the page saw of `keys` pressed together."""
        before = len(self.keys_seen())
        self.keyboard.tap(*keys)
        key_marker(self.server)
        seen = self.keys_seen()[before:]
        self.assertEqual(seen[-1:], ["Pause"])
        return seen[:-1]

    def test_window_keys_stay_swallowed_and_the_page_gets_the_layouts_letters(self):
        for layouts, group in LAYOUTS:
            with self.subTest(layouts=layouts):
                self.keyboard.use(layouts, group)
                focus(self.window)
                # The Q key types the layout's own letter, so the layout is
                # the one in use.
                self.assertEqual(self.pressed(Q), ["й"])
                for keys, reaches_page in [([ALT, "FK04"], []), ([CONTROL, W], []),
                                           ([CONTROL, Q], []), (["FK11"], []),
                                           ([CONTROL, H], []), ([CONTROL, M], []),
                                           (["ESC"], ["Escape"]), (["AE04"], ["4"]),
                                           ([CONTROL, C], ["с"])]:
                    self.assertEqual(self.pressed(*keys), reaches_page, keys)
                self.assertIsNone(self.app.proc.poll())
                page(self.server, """const field = document.getElementById('scan');
                                     field.value = ''; field.focus();
                                     window.scanned = []; return 0""")
                keys, word = SUM
                self.keyboard.tap(*keys)
                self.keyboard.tap("RTRN")
                self.assertTrue(wait_for(lambda: page(self.server, "return window.scanned")
                                         == [word]), page(self.server, "return window.scanned"))
        self.assertTrue(set(page(self.server, "return window.codes"))
                        >= {"KeyQ", "KeyC", "KeyE", "KeyV", "Escape", "Digit4"})

    def test_the_chord_held_asks_and_let_go_early_asks_nothing(self):
        for number, (layouts, group) in enumerate(LAYOUTS, start=1):
            with self.subTest(layouts=layouts):
                self.keyboard.use(layouts, group)
                focus(self.window)
                # Q let go at once, the other keys still held: the hold ends.
                self.keyboard.down(CONTROL, ALT, SHIFT, Q)
                self.keyboard.up(Q)
                try:
                    self.assertTrue(wait_for(lambda: kiosk_events(self.app).count(
                        "chord-released") == number), kiosk_events(self.app))
                finally:
                    self.keyboard.up(SHIFT, ALT, CONTROL)
                self.keyboard.down(CONTROL, ALT, SHIFT, Q)
                try:
                    questions = wait_for(question_windows, timeout=15)
                finally:
                    self.keyboard.up(Q, SHIFT, ALT, CONTROL)
                self.assertEqual(len(questions), 1, "the question is on screen")
                self.assertEqual(kiosk_events(self.app).count("question-shown"), number)
                focus(questions[0])
                if number < len(LAYOUTS):
                    xdotool("key", "Escape")
                    self.assertTrue(wait_for(lambda: question_windows() == []))
                    self.assertTrue(wait_for(
                        lambda: kiosk_events(self.app)[-1] == "question-closed"),
                        kiosk_events(self.app))
        # "Bekor qilish" has the focus; "Yopish" is the next button.
        xdotool("key", "Tab", "space")
        self.assertEqual(self.app.wait_exit(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
