"""The main window as the user and the page see it."""
import os
import signal
import subprocess
import time
import unittest

from harness import xdotool
from harness import probe_lines, wait_probe
from ordering import key_marker, page_marker
from shell_support import (SHELL_PAGE, focus, geometry, click_element, new_files, page,
                           start_for_test, test_reports, visible_windows, wait_for,
                           web_process_pids)

SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080


def serve_files(server):
    server.route("/shell/file.bin", b"\x00\x01binary", "application/octet-stream")
    server.route("/shell/attachment.txt", "attached", "text/plain",
                 headers={"Content-Disposition": 'attachment; filename="a.txt"'})


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.window = start_for_test(self, prepare=serve_files)

    def location(self):
        return page(self.server, "return location.pathname")

    def test_content_size_centre_and_title(self):
        inner = page(self.server, "return [innerWidth, innerHeight]")
        self.assertEqual(inner, [1280, 800])
        frame = geometry(self.window)
        self.assertEqual(frame["width"], 1280)
        menu_bar = frame["height"] - 800
        self.assertGreater(menu_bar, 0, "the menu bar sits above the web view")
        self.assertEqual(frame["x"], (SCREEN_WIDTH - frame["width"]) // 2)
        self.assertEqual(frame["y"], (SCREEN_HEIGHT - frame["height"]) // 2)
        self.assertEqual(xdotool("getwindowname", self.window).strip(), "Kavru POS")

    def test_cannot_be_made_smaller_than_the_minimum(self):
        # A window manager keeps the window at the minimum its hints give;
        # without one (as here) the toolkit restores it after the resize.
        menu_bar = geometry(self.window)["height"] - 800
        hints = subprocess.run(["xprop", "-id", self.window, "WM_NORMAL_HINTS"],
                               capture_output=True, text=True, check=True).stdout
        self.assertIn("program specified minimum size: 1000 by %d" % (700 + menu_bar), hints)
        xdotool("windowsize", self.window, 400, 300)
        self.assertTrue(wait_for(lambda: page(self.server, "return [innerWidth, innerHeight]")
                                 == [1000, 700]), page(self.server, "return [innerWidth, innerHeight]"))
        xdotool("windowsize", self.window, 1500, 1000)
        wait_for(lambda: page(self.server, "return innerWidth") == 1500)
        self.assertEqual(page(self.server, "return innerWidth"), 1500)

    def test_page_title_does_not_change_the_window_title(self):
        page_marker(self.server, "document.title = 'Changed by the page'")
        self.assertEqual(page(self.server, "return document.title"), "Changed by the page")
        self.assertEqual(xdotool("getwindowname", self.window).strip(), "Kavru POS")

    def test_script_dialogs_show_nothing_and_answer_at_once(self):
        answers = page(self.server, 
            "return [alert('a') === undefined, confirm('c'), prompt('p', 'default')]")
        self.assertEqual(answers, [True, False, None])
        out = visible_windows(self.app)
        self.assertEqual(out, [self.window], "no dialog window appeared")

    def test_a_page_that_asks_before_it_is_left_is_left(self):
        page(self.server, "addEventListener('beforeunload', (e) => { e.preventDefault(); "
                          "e.returnValue = 'stay'; }); return 0")
        # The page may only ask once the user has done something in it.
        click_element(self.server, self.window, "field")
        self.server.navigate("/shell/page.html?left")
        self.assertTrue(self.server.wait_beacon("loaded")["href"].endswith("?left"))
        self.assertEqual(visible_windows(self.app), [self.window], "no dialog window appeared")

    def test_new_window_requests_open_nothing(self):
        self.assertIsNone(page(self.server, "return window.open('/shell/other.html')"))
        page_marker(self.server, "document.getElementById('blank').click()")
        self.assertEqual(self.location(), SHELL_PAGE)
        self.assertFalse(any(path == "/shell/other.html" for _, path, _ in self.server.requests))
        out = visible_windows(self.app)
        self.assertEqual(out, [self.window])

    def test_navigation_anywhere_stays_in_the_window(self):
        for target in ["/shell/other.html",
                       "http://localhost:%d/shell/other.html" % self.server.port]:
            self.server.navigate(target)
            loaded = self.server.wait_beacon("loaded")
            self.assertEqual(loaded["href"], target if target.startswith("http")
                             else self.server.origin + target)
        self.assertEqual(xdotool("getwindowname", self.window).strip(), "Kavru POS")

    def test_a_web_page_cannot_open_a_local_file(self):
        # The file is there; only the address is refused. The later
        # navigation runs only while the page is still the one shown.
        page(self.server, "location.href = 'file:///etc/hostname'; "
                          "setTimeout(() => location.href = '/shell/other.html?after', 1500); "
                          "return 0")
        loaded = self.server.wait_beacon("loaded")
        self.assertEqual(loaded["href"], self.server.origin + "/shell/other.html?after")
        self.assertEqual([line for line in probe_lines(self.app)
                          if line["uri"].startswith("file:")], [])
        self.assertIsNone(self.app.proc.poll(), "the program runs")

    def test_downloads_never_start_and_undisplayable_responses_leave_the_page(self):
        failed_before = []
        downloads = os.path.join(self.app.home, "Downloads")
        os.makedirs(downloads)
        for link, path in [("download", "/shell/file.bin"), ("binary", "/shell/file.bin"),
                           ("attachment", "/shell/attachment.txt")]:
            asked = len([r for r in self.server.requests if r[1] == path])
            # The click comes after the script's answer: a refused load stops
            # the page's pending requests, the answer among them.
            page(self.server, "setTimeout(() => document.getElementById(%r).click(), 300); "
                 "return 0" % link)
            self.assertTrue(wait_for(lambda: len([r for r in self.server.requests
                                                  if r[1] == path]) > asked), link)
            if link != "download":
                # A load the program refuses ends as a failed load.
                wait_probe(self.app, lambda line: line["event"] == "failed"
                           and line["uri"].endswith(path) and line not in failed_before, what=link)
            failed_before = [l for l in probe_lines(self.app) if l["event"] == "failed"]
            page_marker(self.server)
            self.assertEqual(self.location(), SHELL_PAGE, link)
        self.assertEqual(new_files(self.app.home), [])
        self.assertIn(("GET", "/shell/attachment.txt"),
                      [(method, path) for method, path, _ in self.server.requests])

    def test_side_buttons_reach_the_page_and_do_not_navigate(self):
        page(self.server, "history.pushState({}, '', '/shell/pushed'); window.seen = []; return 0")
        xdotool("mousemove", "--window", self.window, 700, 400)
        time.sleep(0.3)
        xdotool("click", 8)
        xdotool("click", 9)
        self.assertTrue(wait_for(lambda: page(self.server, "return window.seen.filter(e => "
                                              "e.type === 'mouseup' && e.button === 4).length")))
        page_marker(self.server)
        self.assertEqual(self.location(), "/shell/pushed")
        seen = page(self.server, 
            "return window.seen.filter(e => e.type.startsWith('mouse'))"
            ".map(e => [e.type, e.button, e.buttons])")
        self.assertEqual(seen, [["mousedown", 3, 8], ["mouseup", 3, 0],
                                ["mousedown", 4, 16], ["mouseup", 4, 0]])

    def test_side_button_event_fields(self):
        page(self.server, """
            window.fields = new Promise(resolve => document.addEventListener('mousedown', e => {
              if (e.button !== 3) return;
              resolve({x: e.x, clientX: e.clientX, layerX: e.layerX, pageX: e.pageX,
                       y: e.y, clientY: e.clientY, layerY: e.layerY, pageY: e.pageY,
                       screenX: e.screenX - window.screenX, screenY: e.screenY - window.screenY,
                       detail: e.detail, bubbles: e.bubbles, cancelable: e.cancelable,
                       composed: e.composed, view: e.view === window, ctrl: e.ctrlKey,
                       shift: e.shiftKey, alt: e.altKey, meta: e.metaKey,
                       target: e.target.id});
            }));
            window.scrollTo(0, 0); return 0""")
        frame = geometry(self.window)
        menu_bar = frame["height"] - page(self.server, "return innerHeight")
        xdotool("mousemove", "--window", self.window, 650, 350 + menu_bar)
        time.sleep(0.3)
        xdotool("keydown", "ctrl")
        xdotool("click", 8)
        xdotool("keyup", "ctrl")
        fields = page(self.server, "return await window.fields")
        for name in ["x", "clientX", "layerX", "pageX", "screenX"]:
            self.assertEqual(fields[name], 650, name)
        for name in ["y", "clientY", "layerY", "pageY", "screenY"]:
            self.assertEqual(fields[name], 350, name)
        self.assertEqual(fields["detail"], 1)
        for name in ["bubbles", "cancelable", "composed", "view", "ctrl"]:
            self.assertTrue(fields[name], name)
        for name in ["shift", "alt", "meta"]:
            self.assertFalse(fields[name], name)
        self.assertEqual(fields["target"], "drop")

    def test_page_reloads_after_its_content_process_dies(self):
        page(self.server, "window.marker = 1; return 0")
        pids = wait_for(lambda: web_process_pids(self.app.proc.pid))
        self.assertTrue(pids)
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
        loaded = self.server.wait_beacon("loaded", timeout=20)
        self.assertEqual(loaded["href"], self.server.origin + SHELL_PAGE)
        self.assertIsNone(page(self.server, "return window.marker ?? null"))

    def test_file_inputs_open_a_native_chooser_and_cancel_gives_none(self):
        cases = [("files", {"folders": False, "multiple": True}),
                 ("single", {"folders": False, "multiple": False}),
                 ("folder", {"folders": True, "multiple": False})]
        for number, (element, chooser_kind) in enumerate(cases, start=1):
            with self.subTest(input=element):
                page(self.server, """
                    const input = document.getElementById(%r);
                    window.cancelled = new Promise(r => input.addEventListener('cancel',
                                                                               () => r(true)));
                    return 0""" % element)
                click_element(self.server, self.window, element)
                choosers = wait_for(lambda: test_reports(self.app, "file-chooser")[number - 1:])
                self.assertEqual(choosers, [chooser_kind])
                dialog = wait_for(lambda: [w for w in visible_windows(self.app)
                                           if w != self.window])
                self.assertTrue(dialog, "a chooser window appeared")
                focus(dialog[-1])
                xdotool("key", "Escape")
                self.assertEqual(page(self.server, "await window.cancelled; return "
                                      "document.getElementById(%r).files.length" % element), 0)
                wait_for(lambda: visible_windows(self.app) == [self.window])

    def test_a_file_chosen_in_the_native_chooser_reaches_the_input(self):
        chosen = os.path.join(self.app.home, "receipt.txt")
        with open(chosen, "w") as f:
            f.write("total 42\n")
        page(self.server, """
            const input = document.getElementById('single');
            window.changed = new Promise(r => input.addEventListener('change', () => r(true)));
            return 0""")
        click_element(self.server, self.window, "single")
        dialog = wait_for(lambda: [w for w in visible_windows(self.app) if w != self.window])
        self.assertTrue(dialog)
        # The chooser's location entry takes keys only once it is shown, which
        # on a busy machine may be after the first of them; a path typed short
        # names no file, so the chooser stays and the path is typed again
        # (Ctrl+L selects what the entry holds, which the typing replaces).
        for _ in range(5):
            focus(dialog[-1])
            xdotool("key", "ctrl+l")
            xdotool("type", "--delay", "20", chosen)
            xdotool("key", "Return")
            if wait_for(lambda: visible_windows(self.app) == [self.window], timeout=5):
                break
        self.assertEqual(visible_windows(self.app), [self.window], "the chooser took the file")
        self.assertEqual(page(self.server, """await window.changed;
            const files = document.getElementById('single').files;
            return [files.length, files[0].name, await files[0].text()]"""),
                         [1, "receipt.txt", "total 42\n"])

    def test_tab_reaches_links_and_zoom_keys_do_nothing(self):
        focus(self.window)
        page(self.server, "document.getElementById('other').focus(); return 0")
        xdotool("key", "Tab")
        self.assertTrue(wait_for(lambda: page(self.server, "return document.activeElement.id")
                                 == "blank"))
        for key in ["ctrl+plus", "ctrl+equal", "ctrl+minus"]:
            xdotool("key", key)
        key_marker(self.server)
        self.assertEqual(page(self.server, "return [innerWidth, devicePixelRatio]"), [1280, 1])
        self.assertIsNone(self.app.proc.poll())


if __name__ == "__main__":
    unittest.main()
