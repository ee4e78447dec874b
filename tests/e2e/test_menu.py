"""The application menu in the main window, and page-first shortcuts."""
import subprocess
import time
import unittest

from harness import xdotool
from window_manager import MAXIMISED, UnderAWindowManager, window_states
from ordering import key_marker
from shell_support import (focus, page, start_for_test, test_reports, visible_windows,
                           wait_for, window_events)

# Where the menus and their items sit, in window coordinates, with the
# toolkit's default theme and font on the test display: the x of each menu's
# title on the bar, and how far below the bar each item is.
MENU_X = {"Kavru POS": 40, "File": 103, "Edit": 143, "View": 178, "Window": 237}
ITEM_Y = {
    "Kavru POS": {"About Kavru POS": 25, "Hide Kavru POS": 51},
    "File": {"Close Window": 25},
    "Edit": {"Undo": 25, "Redo": 50, "Cut": 76, "Copy": 101, "Paste": 126,
             "Select All": 151},
    "View": {"Toggle Full Screen": 25},
    "Window": {"Minimize": 25, "Zoom": 50},
}


def clipboard():
    return subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                          text=True).stdout


class MenuTest(unittest.TestCase):
    def setUp(self):
        self.window = start_for_test(self)

    def focus_field(self, element_id="field"):
        focus(self.window)
        page(self.server, "document.getElementById(%r).focus(); window.seen = []; return 0"
             % element_id)

    def test_every_shortcut_in_the_menu_table_is_one_the_toolkit_understands(self):
        # The table itself is checked by the unit tests; what only the running
        # menu shows is whether each shortcut text became a key binding (one
        # the toolkit cannot parse shows no shortcut and never acts).
        built = test_reports(self.app, "menu-bar")
        self.assertEqual(len(built), 1)
        items = [item for submenu in built[0] for item in submenu["items"] if item != "-"]
        self.assertTrue([item for item in items if item["accelerator"]])
        for item in items:
            self.assertEqual(bool(item["shortcut"]), bool(item["accelerator"]), item)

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
        key_marker(self.server)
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
        key_marker(self.server)
        self.assertEqual(page(self.server, "return document.getElementById('field').value"),
                         "abc")

    def choose(self, menu, item):
        """Opens `menu` on the menu bar and picks `item`, with the real pointer."""
        menu_x, item_y = MENU_X[menu], ITEM_Y[menu][item]
        focus(self.window)
        xdotool("mousemove", "--window", self.window, menu_x, 12)
        xdotool("click", 1)
        popup = wait_for(lambda: [w for w in visible_windows(self.app) if w != self.window])
        self.assertTrue(popup, "the menu opened")
        xdotool("mousemove", "--window", self.window, menu_x + 30, 12 + item_y)
        # The item takes the click once it is highlighted under the pointer;
        # the menu closes when it acted.
        time.sleep(0.3)
        xdotool("click", 1)
        self.assertTrue(wait_for(lambda: not set(popup) & set(visible_windows(self.app))),
                        "the menu closed")

    def test_about_names_the_product_and_version_without_copyright(self):
        self.choose("Kavru POS", "About Kavru POS")
        about = wait_for(lambda: test_reports(self.app, "about"))
        self.assertEqual(about, [{"program": "Kavru POS", "version": "0.1.0",
                                  "copyright": None, "logo": True}])
        windows = wait_for(lambda: [w for w in visible_windows(self.app) if w != self.window])
        self.assertEqual([xdotool("getwindowname", w).strip() for w in windows],
                         ["About Kavru POS"])

    def test_file_close_window_by_mouse_ends_with_status_zero(self):
        self.choose("File", "Close Window")
        self.assertEqual(self.app.wait_exit(), 0)
        self.assertEqual(len(window_events(self.app, "close-requested")), 1)

    def set_clipboard(self, text):
        """Makes another program own the clipboard with `text`."""
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"],
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        owner.stdin.write(text.encode())
        owner.stdin.close()

        def stop():
            if owner.poll() is None:
                owner.kill()
            owner.wait(timeout=10)
        self.addCleanup(stop)
        self.assertTrue(wait_for(lambda: clipboard() == text))

    def field(self, element_id):
        return page(self.server, """const f = document.getElementById(%r);
            return [f.value, f.selectionStart, f.selectionEnd, document.activeElement.id]"""
                    % element_id)

    def expect(self, element_id, field, clipboard_text):
        """Waits until the field shows [value, selection start, selection end,
        focused element] and the clipboard holds `clipboard_text`."""
        self.assertTrue(wait_for(lambda: self.field(element_id) == field), self.field(element_id))
        self.assertTrue(wait_for(lambda: clipboard() == clipboard_text), clipboard())

    def test_edit_menu_items_act_on_the_focused_field(self):
        self.set_clipboard("from elsewhere")
        self.focus_field()
        xdotool("type", "--delay", "50", "kavru 42")
        self.expect("field", ["kavru 42", 8, 8, "field"], "from elsewhere")
        self.choose("Edit", "Select All")
        self.expect("field", ["kavru 42", 0, 8, "field"], "from elsewhere")
        self.choose("Edit", "Copy")
        self.expect("field", ["kavru 42", 0, 8, "field"], "kavru 42")
        self.focus_field("other")
        self.choose("Edit", "Paste")
        self.expect("other", ["kavru 42", 8, 8, "other"], "kavru 42")
        # Another owner again, so that only Cut can bring the text back.
        self.set_clipboard("from elsewhere")
        self.choose("Edit", "Select All")
        self.choose("Edit", "Cut")
        self.expect("other", ["", 0, 0, "other"], "kavru 42")
        self.choose("Edit", "Undo")
        self.expect("other", ["kavru 42", 0, 8, "other"], "kavru 42")
        self.choose("Edit", "Redo")
        self.expect("other", ["", 0, 0, "other"], "kavru 42")


class MenuUnderAWindowManager(UnderAWindowManager, unittest.TestCase):
    """What the Window, View and application menus do to the window, as a
    window manager shows it."""

    setUp = MenuTest.setUp
    choose = MenuTest.choose

    def wait_states(self, predicate):
        self.assertTrue(wait_for(lambda: predicate(window_states(self.window))),
                        window_states(self.window))

    def test_zoom_maximises_and_restores(self):
        self.wait_states(lambda states: not states & MAXIMISED)
        self.choose("Window", "Zoom")
        self.wait_states(lambda states: states >= MAXIMISED)
        self.choose("Window", "Zoom")
        self.wait_states(lambda states: not states & MAXIMISED)

    def test_toggle_full_screen_and_back_by_its_key(self):
        self.choose("View", "Toggle Full Screen")
        self.wait_states(lambda states: "FULLSCREEN" in states)
        focus(self.window)
        xdotool("key", "F11")
        self.wait_states(lambda states: "FULLSCREEN" not in states)

    def test_minimize_and_hide_minimise_the_window(self):
        for menu, item in [("Window", "Minimize"), ("Kavru POS", "Hide Kavru POS")]:
            with self.subTest(item=item):
                self.wait_states(lambda states: "HIDDEN" not in states)
                self.choose(menu, item)
                self.wait_states(lambda states: "HIDDEN" in states)
                xdotool("windowactivate", self.window)


if __name__ == "__main__":
    unittest.main()
