"""The application menu in the main window, and page-first shortcuts."""
import time
import unittest

from harness import PosServer, xdotool
from shell_support import (SHELL_PAGE, focus, page, start_on, test_reports,
                           visible_windows, wait_for, window_events)

EXPECTED_MENU = [
    ("Kavru POS", [("About Kavru POS", ""), "-", ("Hide Kavru POS", "Ctrl+H"), "-",
                   ("Quit Kavru POS", "Ctrl+Q")]),
    ("File", [("C_lose Window", "Ctrl+W")]),
    ("Edit", [("Undo", "Ctrl+Z"), ("Redo", "Shift+Ctrl+Z"), "-", ("Cu_t", "Ctrl+X"),
              ("_Copy", "Ctrl+C"), ("_Paste", "Ctrl+V"), ("Select _All", "Ctrl+A")]),
    ("View", [("Toggle Full Screen", "F11")]),
    ("Window", [("_Minimize", "Ctrl+M"), ("Zoom", ""), "-", ("C_lose Window", "Ctrl+W")]),
    ("Help", []),
]


class MenuTest(unittest.TestCase):
    def setUp(self):
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)
        self.app = start_on(self.server, SHELL_PAGE)
        self.addCleanup(self.app.cleanup)
        self.window = self.app.window_id()

    def focus_field(self, element_id="field"):
        focus(self.window)
        page(self.server, "document.getElementById(%r).focus(); window.seen = []; return 0"
             % element_id)

    def test_menu_bar_items_in_order(self):
        built = test_reports(self.app, "menu-bar")
        self.assertEqual(len(built), 1)
        menu = [(submenu["title"],
                 [item if item == "-" else (item["label"], item["shortcut"])
                  for item in submenu["items"]])
                for submenu in built[0]]
        self.assertEqual(menu, EXPECTED_MENU)

    def test_ctrl_w_in_a_text_field_closes_the_window(self):
        self.focus_field()
        xdotool("key", "ctrl+w")
        self.assertEqual(self.app.wait_exit(), 0)
        self.assertEqual(len(window_events(self.app, "close-requested")), 1)
        self.assertEqual(len(window_events(self.app, "destroyed")), 1)

    def test_a_page_that_cancels_ctrl_w_keeps_the_window(self):
        page(self.server, """document.addEventListener('keydown', e => {
            if (e.ctrlKey && e.key === 'w') e.preventDefault(); }); return 0""")
        self.focus_field()
        xdotool("key", "ctrl+w")
        time.sleep(1)
        self.assertIsNone(self.app.proc.poll())
        seen = page(self.server, "return window.seen.filter(e => e.type === 'keydown')"
                                 ".map(e => [e.key, e.ctrlKey])")
        self.assertIn(["w", True], seen)
        self.assertEqual(window_events(self.app, "close-requested"), [])

    def test_ctrl_q_quits_without_a_close_request(self):
        self.focus_field()
        xdotool("key", "ctrl+q")
        self.assertEqual(self.app.wait_exit(), 0)
        self.assertEqual(window_events(self.app, "close-requested"), [])

    def test_copy_and_paste_keys_act_on_the_focused_field(self):
        self.focus_field()
        xdotool("type", "--delay", "50", "kavru 42")
        self.assertEqual(page(self.server, "return document.getElementById('field').value"),
                         "kavru 42")
        xdotool("key", "ctrl+a")
        xdotool("key", "ctrl+c")
        self.focus_field("other")
        xdotool("key", "ctrl+v")
        value = wait_for(lambda: page(self.server,
                                      "return document.getElementById('other').value"))
        self.assertEqual(value, "kavru 42")
        self.assertIsNone(self.app.proc.poll())

    def test_typed_characters_arrive_once(self):
        self.focus_field()
        xdotool("type", "--delay", "50", "abc")
        time.sleep(0.5)
        self.assertEqual(page(self.server, "return document.getElementById('field').value"),
                         "abc")

    def choose(self, menu_x, item_y):
        """Opens the submenu at `menu_x` on the menu bar and picks the item
        `item_y` pixels below the bar, with the real pointer."""
        focus(self.window)
        xdotool("mousemove", "--window", self.window, menu_x, 12)
        xdotool("click", 1)
        time.sleep(0.5)
        xdotool("mousemove", "--window", self.window, menu_x + 30, 12 + item_y)
        time.sleep(0.3)
        xdotool("click", 1)

    def test_about_names_the_product_and_version_without_copyright(self):
        self.choose(40, 25)
        about = wait_for(lambda: test_reports(self.app, "about"))
        self.assertEqual(about, [{"program": "Kavru POS", "version": "0.1.0",
                                  "copyright": None, "logo": True}])
        windows = wait_for(lambda: [w for w in visible_windows(self.app) if w != self.window])
        self.assertEqual([xdotool("getwindowname", w).strip() for w in windows],
                         ["About Kavru POS"])

    def test_file_close_window_by_mouse_ends_with_status_zero(self):
        self.choose(103, 25)
        self.assertEqual(self.app.wait_exit(), 0)
        self.assertEqual(len(window_events(self.app, "close-requested")), 1)


if __name__ == "__main__":
    unittest.main()
