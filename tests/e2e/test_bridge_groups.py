"""The command groups in the real web view, reached through a test-only
program variant whose table grants them to the loopback test page."""
import os
import unittest

from harness import App, PosServer, program_path, test_reports, xdotool
from shell_support import geometry, wait_for
from window_manager import MAXIMISED, UnderAWindowManager, window_states

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "pages", "bridge", "index.html")) as f:
    BRIDGE_PAGE = f.read()

INVOKE = "try { return ['ok', await window.__KAVRU_INTERNALS__.invoke(%s)]; } catch (e) { return ['error', e]; }"


# What maximise and window drags do is up to a window manager.
class GrantedCommandGroups(UnderAWindowManager, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server = PosServer().start()
        cls.server.route("/", BRIDGE_PAGE)
        cls.app = App(program=program_path("kavru-pos-e2e-grants")).start()
        cls.server.wait_beacon("loaded")
        cls.window = cls.app.window_id()

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()
        cls.server.stop()
        super().tearDownClass()

    def invoke(self, args):
        return self.server.eval(INVOKE % args)

    def test_unknown_commands_and_groups(self):
        self.assertEqual(self.invoke("'plugin:window|no_such_command'"),
                         ["error", "Command no_such_command not found"])
        self.assertEqual(self.invoke("'plugin:nosuch|thing'"), ["error", "plugin nosuch not found"])
        self.assertEqual(self.invoke("'plugin:webview|print'"),
                         ["error", "Command plugin:webview|print not allowed by ACL"])

    def test_listen_emit_unlisten(self):
        result = self.server.eval("""
            const internals = window.__KAVRU_INTERNALS__;
            const got = [];
            let delivered;
            const first = new Promise(r => { delivered = r; });
            const handler = internals.transformCallback(e => { got.push(e); delivered(); });
            const id = await internals.invoke('plugin:event|listen',
                {event: 'sale:done', target: {kind: 'Any'}, handler});
            await internals.invoke('plugin:event|emit', {event: 'sale:done', payload: {total: 5}});
            await first;
            await internals.invoke('plugin:event|unlisten', {event: 'sale:done', eventId: id});
            await internals.invoke('plugin:event|emit', {event: 'sale:done', payload: {total: 6}});
            // Events are delivered in the order they were emitted: once a later
            // one arrived, the one before it would have too.
            let marked;
            const marker = new Promise(r => { marked = r; });
            await internals.invoke('plugin:event|listen', {event: 'sale:marker', target: {kind: 'Any'},
                                                          handler: internals.transformCallback(marked)});
            await internals.invoke('plugin:event|emit', {event: 'sale:marker', payload: {}});
            await marker;
            return {id, got, registered: Object.getOwnPropertyNames(window.__KAVRU_EVENT_LISTENERS__['sale:done'])};""")
        self.assertEqual(result["got"], [{"event": "sale:done", "payload": {"total": 5}, "id": result["id"]}])
        # The record stays; only its callback is gone.
        self.assertEqual(result["registered"], [str(result["id"])])

    def reload(self):
        self.server.after_reply("location.reload();")
        self.server.wait_beacon("loaded")

    def test_a_new_page_drops_the_old_pages_listeners(self):
        # A till navigates all day: what a page listened to goes with it.
        self.reload()
        self.server.eval("""
            const internals = window.__KAVRU_INTERNALS__;
            for (const event of ['sale:a', 'sale:b']) {
              await internals.invoke('plugin:event|listen', {event, target: {kind: 'Any'},
                                                            handler: internals.transformCallback(() => {})});
            }
            return 0;""")
        self.reload()
        self.assertEqual(test_reports(self.app, "document-started")[-1],
                         {"label": "main", "listeners_dropped": 2})

    def test_zoom(self):
        self.assertEqual(self.invoke("'plugin:webview|set_webview_zoom', {value: 2}"), ["ok", None])
        self.assertEqual(self.server.eval("return window.innerWidth"), 640)
        self.assertEqual(self.invoke("'plugin:webview|set_webview_zoom', {value: 1}"), ["ok", None])
        self.assertEqual(self.server.eval("return window.innerWidth"), 1280)

    def test_toggle_maximize_maximises_and_restores(self):
        self.assertFalse(window_states(self.window) & MAXIMISED)
        for expected in [MAXIMISED, set()]:
            self.assertEqual(self.invoke("'plugin:window|internal_toggle_maximize'"), ["ok", None])
            self.assertTrue(wait_for(lambda: window_states(self.window) & MAXIMISED == expected),
                            window_states(self.window))

    def test_press_and_move_on_a_drag_region_moves_the_window(self):
        before = geometry(self.window)
        region = self.server.eval("""const r = document.getElementById('drag').getBoundingClientRect();
            return [r.left + 10, r.top + 10, innerHeight];""")
        menu_bar = before["height"] - region[2]
        xdotool("mousemove", "--window", self.window, int(region[0]), int(region[1]) + menu_bar)
        xdotool("mousedown", 1)
        try:
            # The window manager takes the pointer once the drag started.
            for step in range(1, 11):
                xdotool("mousemove_relative", "--", 12, 6)
                if wait_for(lambda: geometry(self.window)["x"] != before["x"], timeout=0.5):
                    break
            self.assertTrue(wait_for(lambda: geometry(self.window)["x"] != before["x"]))
        finally:
            xdotool("mouseup", 1)
        after = geometry(self.window)
        self.assertGreater(after["x"], before["x"])
        self.assertGreater(after["y"], before["y"])
        self.assertEqual((after["width"], after["height"]), (before["width"], before["height"]))


if __name__ == "__main__":
    unittest.main()
