"""The page bridge in the real web view: page scripts, transport, admission."""
import os
import subprocess
import time
import unittest

from harness import App, PosServer, xdotool

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "pages", "bridge", "index.html")) as f:
    BRIDGE_PAGE = f.read()

# Records every fetch the page makes (the transport looks fetch up per call).
RECORD_FETCHES = """
if (!window.recorded) {
  window.recorded = [];
  const original = window.fetch;
  window.fetch = function (url, init) {
    if (String(url).startsWith('ipc:')) {
      const headers = new Headers((init && init.headers) || {});
      const body = init && init.body;
      window.recorded.push({
        url: String(url),
        contentType: headers.get('Content-Type'),
        bodyKind: body instanceof Uint8Array ? 'Uint8Array' : typeof body,
        body: typeof body === 'string' ? body : null,
      });
    }
    return original.apply(this, arguments);
  };
}
"""

def window_names(app):
    ids = subprocess.run(["xdotool", "search", "--pid", str(app.proc.pid), "."],
                         capture_output=True, text=True).stdout.split()
    return {wid: subprocess.run(["xdotool", "getwindowname", wid], capture_output=True,
                                text=True).stdout.strip() for wid in ids}


REJECTION = "try { await %s; return 'resolved'; } catch (e) { return e; }"


class BridgeRemotePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = PosServer().start()
        cls.server.route("/", BRIDGE_PAGE)
        cls.app = App().start()
        cls.server.wait_beacon("loaded")

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()
        cls.server.stop()

    def eval(self, script):
        return self.server.eval(script)

    def test_internals_are_there_before_the_first_page_script(self):
        seen = self.eval("return window.firstSeen")
        self.assertEqual(seen["flag"], True)
        self.assertEqual(seen["windowLabel"], "main")
        self.assertEqual(seen["webviewLabel"], "main")
        self.assertEqual(self.eval("return window.__KAVRU_INTERNALS__.plugins.path"),
                         {"sep": "/", "delimiter": ":"})
        self.assertEqual(self.eval("return window.__KAVRU_INTERNALS__.__KAVRU_PATTERN__"),
                         {"pattern": "brownfield"})

    def test_invoke_key_is_not_reachable_from_page_script(self):
        key_hits = self.eval("""
            const seen = JSON.stringify(Object.getOwnPropertyNames(window.__KAVRU_INTERNALS__));
            return seen.includes('invoke') && !seen.toLowerCase().includes('invokekey');""")
        self.assertTrue(key_hits)

    def test_print_is_refused_and_opens_no_dialog(self):
        self.assertEqual(self.eval(REJECTION % "window.print()"),
                         "Command plugin:webview|print not allowed by ACL")
        time.sleep(0.5)
        names = window_names(self.app).values()
        self.assertIn("Kavru POS", names)
        self.assertFalse([name for name in names if "print" in name.lower()])

    def test_remote_page_commands_without_prefix_are_refused_by_the_table(self):
        self.assertEqual(self.eval(REJECTION % "window.__KAVRU_INTERNALS__.invoke('greet')"),
                         "Command greet not allowed by ACL")
        self.assertEqual(
            self.eval(REJECTION % "window.__KAVRU_INTERNALS__.invoke('plugin:nosuch|thing')"),
            "Command plugin:nosuch|thing not allowed by ACL")

    def test_channel_fetch_passes_the_table(self):
        invoke = "window.__KAVRU_INTERNALS__.invoke('plugin:__KAVRU_CHANNEL__|fetch'%s)"
        self.assertEqual(self.eval(REJECTION % (invoke % "")), "missing channel id header")
        self.assertEqual(
            self.eval(REJECTION % (invoke % ", {}, {headers: {'Kavru-Channel-Id': '7'}}")),
            "data not found")

    def test_get_is_refused_and_options_answered(self):
        status, body, content_type = self.eval("""
            const r = await fetch('ipc://localhost/greet');
            return [r.status, await r.text(), r.headers.get('Content-Type')];""")
        self.assertEqual((status, body, content_type),
                         (405, "only POST and OPTIONS are allowed", "text/plain"))
        status, body = self.eval("""
            const r = await fetch('ipc://localhost/greet', {method: 'OPTIONS'});
            return [r.status, await r.text()];""")
        self.assertEqual((status, body), (200, ""))

    def test_parse_failure_reaches_the_page_as_text(self):
        status, body = self.eval("""
            const r = await fetch('ipc://localhost/greet', {method: 'POST', body: '{}',
                headers: {'Content-Type': 'text/html', 'Kavru-Invoke-Key': 'k',
                          'Kavru-Callback': '1', 'Kavru-Error': '2'}});
            return [r.status, await r.text()];""")
        self.assertEqual((status, body), (500, "content type text/html is not implemented"))

    def test_wrong_invoke_key_gets_no_reply_and_one_stderr_line(self):
        before = self.app.stderr().count("invoke key mismatch")
        outcome = self.eval("""
            const request = fetch('ipc://localhost/greet', {method: 'POST', body: '{}', headers: {
                'Content-Type': 'application/json', 'Kavru-Invoke-Key': 'not the key',
                'Kavru-Callback': '1', 'Kavru-Error': '2'}});
            return await Promise.race([request.then(r => 'reply ' + r.status, e => 'failed'),
                                       new Promise(r => setTimeout(() => r('no reply'), 1500))]);""")
        self.assertEqual(outcome, "no reply")
        lines = [l for l in self.app.stderr().splitlines() if "invoke key mismatch" in l]
        self.assertEqual(len(lines) - before, 1)
        self.assertIn('"not the key"', lines[-1])

    def test_inner_frame_gets_no_bridge(self):
        self.assertEqual(self.eval("""
            const f = document.getElementById('inner').contentWindow;
            return [typeof f.__KAVRU_INTERNALS__, typeof f.__KAVRU__, typeof f.ipc];"""),
                         ["undefined", "undefined", "undefined"])

    def test_message_channel_refuses_an_inner_frame_without_the_key(self):
        before = self.app.stderr().count("invoke key mismatch")
        self.eval("""
            const f = document.getElementById('inner').contentWindow;
            f.webkit.messageHandlers.ipc.postMessage(JSON.stringify(
                {cmd: 'greet', callback: 1, error: 2, payload: {}, options: {}, __KAVRU_INVOKE_KEY__: 'guess'}));
            await new Promise(r => setTimeout(r, 300));""")
        self.assertEqual(self.app.stderr().count("invoke key mismatch") - before, 1)

    def test_payload_encoding(self):
        self.eval(RECORD_FETCHES + "window.recorded.length = 0;")
        self.eval(REJECTION % "window.__KAVRU_INTERNALS__.invoke('plugin:x|bytes', new Uint8Array([1, 2, 3]))")
        self.eval(REJECTION % """window.__KAVRU_INTERNALS__.invoke('plugin:x|map',
            {m: new Map([['a', 1], ['b', new Uint8Array([9])]]), own: {__KAVRU_TO_IPC_KEY__() { return 'mine'; }}})""")
        recorded = self.eval("return window.recorded")
        self.assertEqual(recorded[0]["url"], "ipc://localhost/plugin%3Ax%7Cbytes")
        self.assertEqual(recorded[0]["contentType"], "application/octet-stream")
        self.assertEqual(recorded[0]["bodyKind"], "Uint8Array")
        self.assertEqual(recorded[1]["contentType"], "application/json")
        self.assertEqual(recorded[1]["body"], '{"m":{"a":1,"b":[9]},"own":"mine"}')

    def test_press_on_drag_region_invokes_start_dragging_but_not_on_a_button(self):
        self.eval(RECORD_FETCHES + "window.recorded.length = 0;")
        wid = self.app.window_id()
        # Find where the page's viewport sits inside the window: click on a
        # neutral spot until the page sees the press (the first one may only
        # focus the window).
        self.eval("""window.lastDown = null;
            document.addEventListener('mousedown', e => { window.lastDown = [e.clientX, e.clientY]; });""")
        client = None
        for _ in range(5):
            xdotool("mousemove", "--window", wid, 900, 700)
            xdotool("click", 1)
            time.sleep(0.6)
            client = self.eval("return window.lastDown")
            if client:
                break
        self.assertIsNotNone(client)
        dx, dy = 900 - client[0], 700 - client[1]
        region = self.eval("""const r = document.getElementById('drag').getBoundingClientRect();
            return [r.left + 10, r.top + 10];""")
        button = self.eval("""const r = document.getElementById('inside').getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];""")
        xdotool("mousemove", "--window", wid, int(button[0] + dx), int(button[1] + dy))
        xdotool("click", 1)
        time.sleep(0.5)
        self.assertEqual(self.eval("return window.recorded.map(r => r.url)"), [])
        xdotool("mousemove", "--window", wid, int(region[0] + dx), int(region[1] + dy))
        time.sleep(0.6)  # no double click
        xdotool("click", 1)
        deadline = time.time() + 5
        while time.time() < deadline and not self.eval("return window.recorded.length"):
            time.sleep(0.1)
        self.assertEqual(self.eval("return window.recorded.map(r => r.url)"),
                         ["ipc://localhost/plugin%3Awindow%7Cstart_dragging"])


# A page whose policy keeps the bridge endpoint out: the transport falls back
# to the message channel.
BLOCKED_POLICY = {"Content-Security-Policy": "connect-src 'self'"}


class BridgeBlockedEndpoint(unittest.TestCase):
    def test_falls_back_to_the_message_channel_and_gets_its_reply(self):
        with PosServer() as server:
            server.route("/", BRIDGE_PAGE, headers=BLOCKED_POLICY)
            with open(os.path.join(HERE, "pages", "bridge", "reload.html")) as f:
                server.route("/bridge/reload.html", f.read(), headers=BLOCKED_POLICY)
            with App():
                server.wait_beacon("loaded")
                # The transport serialises each message with JSON.stringify,
                # looked up per call: watching it shows what the channel carries.
                server.eval("""
                    window.posted = [];
                    const stringify = JSON.stringify;
                    JSON.stringify = function (value) {
                        const text = stringify.apply(JSON, arguments);
                        if (value && value.__KAVRU_INVOKE_KEY__ !== undefined) {
                            window.posted.push({cmd: value.cmd, options: value.options,
                                                keyField: typeof value.__KAVRU_INVOKE_KEY__});
                        }
                        return text;
                    };""")
                first = server.eval(REJECTION % "window.print()")
                second = server.eval(REJECTION % "window.__KAVRU_INTERNALS__.invoke('greet')")
                self.assertEqual(first, "Command plugin:webview|print not allowed by ACL")
                self.assertEqual(second, "Command greet not allowed by ACL")
                posted = server.eval("return window.posted")
                self.assertEqual([p["cmd"] for p in posted], ["plugin:webview|print", "greet"])
                self.assertTrue(all(p["options"]["customProtocolIpcBlocked"] for p in posted))
                self.assertTrue(all(p["keyField"] == "string" for p in posted))
                # A new document tries the bridge endpoint again.
                # Leave time for the result of this script to reach the test first.
                server.eval("setTimeout(() => location.replace('/bridge/reload.html'), 1000)")
                self.assertEqual(server.wait_beacon("reloaded"),
                                 {"fetches": 1, "result": "Command plugin:webview|print not allowed by ACL"})

if __name__ == "__main__":
    unittest.main()
