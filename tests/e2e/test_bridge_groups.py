"""The command groups in the real web view, reached through a test-only
program variant whose table grants them to the loopback test page."""
import os
import unittest

from harness import App, PosServer, program_path

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "pages", "bridge", "index.html")) as f:
    BRIDGE_PAGE = f.read()

INVOKE = "try { return ['ok', await window.__KAVRU_INTERNALS__.invoke(%s)]; } catch (e) { return ['error', e]; }"


class GrantedCommandGroups(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = PosServer().start()
        cls.server.route("/", BRIDGE_PAGE)
        cls.app = App(program=program_path("kavru-pos-e2e-grants")).start()
        cls.server.wait_beacon("loaded")

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()
        cls.server.stop()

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
            const handler = internals.transformCallback(e => got.push(e));
            const id = await internals.invoke('plugin:event|listen',
                {event: 'sale:done', target: {kind: 'Any'}, handler});
            await internals.invoke('plugin:event|emit', {event: 'sale:done', payload: {total: 5}});
            for (let i = 0; i < 50 && got.length === 0; i++) await new Promise(r => setTimeout(r, 50));
            await internals.invoke('plugin:event|unlisten', {event: 'sale:done', eventId: id});
            await internals.invoke('plugin:event|emit', {event: 'sale:done', payload: {total: 6}});
            await new Promise(r => setTimeout(r, 300));
            return {id, got, registered: Object.getOwnPropertyNames(window.__KAVRU_EVENT_LISTENERS__['sale:done'])};""")
        self.assertEqual(result["got"], [{"event": "sale:done", "payload": {"total": 5}, "id": result["id"]}])
        # The record stays; only its callback is gone.
        self.assertEqual(result["registered"], [str(result["id"])])

    def test_zoom_and_maximize_and_dragging(self):
        self.assertEqual(self.invoke("'plugin:webview|set_webview_zoom', {value: 2}"), ["ok", None])
        self.assertEqual(self.server.eval("return window.innerWidth"), 640)
        self.assertEqual(self.invoke("'plugin:webview|set_webview_zoom', {value: 1}"), ["ok", None])
        self.assertEqual(self.invoke("'plugin:window|internal_toggle_maximize'"), ["ok", None])
        self.assertEqual(self.invoke("'plugin:window|start_dragging'"), ["ok", None])


if __name__ == "__main__":
    unittest.main()
