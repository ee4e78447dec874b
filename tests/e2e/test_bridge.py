"""The page bridge in the real web view: page scripts, transport, admission."""
import os
import subprocess
import time
import unittest

from harness import App, PosServer, xdotool
from shell_support import test_reports, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "pages", "bridge", "index.html")) as f:
    BRIDGE_PAGE = f.read()

with open(os.path.join(HERE, "pages", "bridge", "watched.html")) as f, \
        open(os.path.join(HERE, "pages", "bridge", "watch.js")) as g:
    WATCHED_PAGE = f.read().replace("__WATCH_SCRIPT__", g.read())


def invocations(app):
    """What reached admission so far (test builds report it, without the key)."""
    return test_reports(app, "invocation")


def wait_invocation(app, command, timeout=10):
    """Waits until `command` reached admission; returns all invocations so far."""
    found = wait_for(lambda: [i for i in invocations(app) if i["command"] == command], timeout)
    if not found:
        raise TimeoutError("%s never reached the bridge; saw %s" % (command, invocations(app)))
    return invocations(app)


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

    def test_print_is_refused_and_opens_no_dialog(self):
        self.assertEqual(self.eval(REJECTION % "window.print()"),
                         "Command plugin:webview|print not allowed by ACL")
        # A dialog would open before the command's reply; one more round trip
        # through the bridge makes sure nothing queued before it is pending.
        self.eval(REJECTION % "window.__KAVRU_INTERNALS__.invoke('greet')")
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
        self.eval("""
            window.wrongKeyOutcome = 'no reply';
            fetch('ipc://localhost/greet', {method: 'POST', body: '{}', headers: {
                'Content-Type': 'application/json', 'Kavru-Invoke-Key': 'not the key',
                'Kavru-Callback': '1', 'Kavru-Error': '2'}})
              .then(r => { window.wrongKeyOutcome = 'reply ' + r.status; },
                    e => { window.wrongKeyOutcome = 'failed'; });""")
        self.assertTrue(wait_for(lambda: self.app.stderr().count("invoke key mismatch") > before))
        # The refused request was decided; an invocation with the real key
        # after it is answered on the same main thread, so a reply to the
        # refused one would have come first.
        marker, outcome = self.eval("""
            const marker = await window.__KAVRU_INTERNALS__.invoke('greet').catch(e => e);
            return [marker, window.wrongKeyOutcome];""")
        self.assertEqual(marker, "Command greet not allowed by ACL")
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
        before = sum('"guess"' in l for l in self.app.stderr().splitlines() if "invoke key mismatch" in l)
        self.eval("""
            const f = document.getElementById('inner').contentWindow;
            for (const [cmd, key] of [['greet', 'guess'], ['marker', 'marker guess']]) {
              f.webkit.messageHandlers.ipc.postMessage(JSON.stringify(
                  {cmd, callback: 1, error: 2, payload: {}, options: {}, __KAVRU_INVOKE_KEY__: key}));
            }""")
        # Messages are handled one after the other: once the second one
        # reached admission, everything the first one caused is written.
        wait_invocation(self.app, "marker")
        lines = [l for l in self.app.stderr().splitlines() if "invoke key mismatch" in l]
        self.assertEqual(sum('"guess"' in l for l in lines) - before, 1)

    def test_payload_encoding(self):
        self.eval(REJECTION % "window.__KAVRU_INTERNALS__.invoke('plugin:x|bytes', new Uint8Array([1, 2, 3]))")
        self.eval(REJECTION % """window.__KAVRU_INTERNALS__.invoke('plugin:x|map',
            {m: new Map([['a', 1], ['b', new Uint8Array([9])]]), own: {__KAVRU_TO_IPC_KEY__() { return 'mine'; }}})""")
        seen = {i["command"]: i for i in invocations(self.app)}
        self.assertEqual(
            [seen["plugin:x|bytes"][k] for k in ("via", "content_type", "body_kind", "body")],
            ["endpoint", "application/octet-stream", "bytes", [1, 2, 3]])
        self.assertEqual(
            [seen["plugin:x|map"][k] for k in ("via", "content_type", "body_kind", "body")],
            ["endpoint", "application/json", "json", {"m": {"a": 1, "b": [9]}, "own": "mine"}])

    def test_press_on_drag_region_invokes_start_dragging_but_not_on_a_button(self):
        wid = self.app.window_id()
        # Find where the page's viewport sits inside the window: click on a
        # neutral spot until the page sees the press (the first one may only
        # focus the window).
        self.eval("""window.downs = [];
            document.addEventListener('mousedown', e => {
              window.downs.push([e.target.id, e.clientX, e.clientY]); });""")
        client = None
        for _ in range(5):
            xdotool("mousemove", "--window", wid, 900, 700)
            xdotool("click", 1)
            client = wait_for(lambda: self.eval("return window.downs[0]"), timeout=2)
            if client:
                break
        self.assertIsNotNone(client)
        dx, dy = 900 - client[1], 700 - client[2]
        region = self.eval("""const r = document.getElementById('drag').getBoundingClientRect();
            return [r.left + 10, r.top + 10];""")
        button = self.eval("""const r = document.getElementById('inside').getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];""")
        xdotool("mousemove", "--window", wid, int(button[0] + dx), int(button[1] + dy))
        xdotool("click", 1)
        # The drag script's press handler runs before the page's own; once the
        # page saw the press, an invocation it made is already under way, and
        # a marker invoked now reaches the bridge after it.
        self.assertTrue(wait_for(lambda: self.eval("return window.downs.some(d => d[0] === 'inside')")))
        self.eval(REJECTION % "window.__KAVRU_INTERNALS__.invoke('marker-after-button')")
        commands = [i["command"] for i in wait_invocation(self.app, "marker-after-button")]
        self.assertNotIn("plugin:window|start_dragging", commands)
        xdotool("mousemove", "--window", wid, int(region[0] + dx), int(region[1] + dy))
        time.sleep(0.6)  # apart from the last press, so that it is no double click
        xdotool("click", 1)
        commands = [i["command"] for i in wait_invocation(self.app, "plugin:window|start_dragging")]
        self.assertEqual(commands[commands.index("marker-after-button"):],
                         ["marker-after-button", "plugin:window|start_dragging"])


# A page whose policy keeps the bridge endpoint out: the transport falls back
# to the message channel.
BLOCKED_POLICY = {"Content-Security-Policy": "connect-src 'self'"}


class BridgeBlockedEndpoint(unittest.TestCase):
    def test_falls_back_to_the_message_channel_and_gets_its_reply(self):
        with PosServer() as server:
            server.route("/", BRIDGE_PAGE, headers=BLOCKED_POLICY)
            with open(os.path.join(HERE, "pages", "bridge", "reload.html")) as f:
                server.route("/bridge/reload.html", f.read(), headers=BLOCKED_POLICY)
            with App() as app:
                server.wait_beacon("loaded")
                first = server.eval(REJECTION % "window.print()")
                second = server.eval(REJECTION % "window.__KAVRU_INTERNALS__.invoke('greet')")
                # Answers at all: the message carried the right invoke key.
                self.assertEqual(first, "Command plugin:webview|print not allowed by ACL")
                self.assertEqual(second, "Command greet not allowed by ACL")
                posted = [(i["via"], i["command"], i["options"]["customProtocolIpcBlocked"])
                          for i in invocations(app)]
                self.assertEqual(posted, [("channel", "plugin:webview|print", True),
                                          ("channel", "greet", True)])
                # A new document tries the bridge endpoint again.
                server.after_reply("location.replace('/bridge/reload.html');")
                self.assertEqual(server.wait_beacon("reloaded"),
                                 {"refused": 1, "result": "Command plugin:webview|print not allowed by ACL"})


class InvokeKeySecrecy(unittest.TestCase):
    """A page that wraps everything the transport could hand its key to, as
    early as a page can (an inline script in its head) and again after load,
    never sees the key; nor is it anywhere in what the window can reach."""

    def check_key_stays_in_the_transport(self, headers, via):
        with PosServer() as server:
            server.route("/", WATCHED_PAGE, headers=headers)
            with App() as app:
                during_load = server.wait_beacon("loaded")
                after_load = server.eval("""
                    kavruWatch.install();
                    const settle = (p) => p.then(() => 'resolved', (e) => String(e));
                    const outcomes = await Promise.all([
                        settle(window.__KAVRU_INTERNALS__.invoke('greet', {b: [1]}, {headers: new Headers({'X-Test': 'w'})})),
                        settle(window.__KAVRU_INTERNALS__.invoke('plugin:x|bytes', new Uint8Array([4]))),
                    ]);
                    kavruWatch.stop();
                    return outcomes;""")
                seen = server.eval("return kavruWatch.seenStrings()")
                reachable = server.eval("return kavruWatch.reachableStrings(50000)")
                key = test_reports(app, "invoke-key")[0]
                reached = invocations(app)
        # Answers at all: each invocation carried the real key.
        refusals = ["Command greet not allowed by ACL", "Command plugin:x|bytes not allowed by ACL"]
        self.assertEqual(during_load, refusals)
        self.assertEqual(after_load, refusals)
        self.assertCountEqual([(i["via"], i["command"]) for i in reached],
                              [(via, "greet"), (via, "plugin:x|bytes")] * 2)
        # The wrappers and the walk work: they see what the page put there.
        self.assertEqual(len(key), 20)
        self.assertTrue([text for text in seen if "the wrappers are live" in text])
        self.assertIn("a string only the object walk finds", reachable)
        self.assertEqual([text for text in seen if key in text], [])
        self.assertEqual([text for text in reachable if key in text], [])

    def test_over_the_bridge_endpoint(self):
        self.check_key_stays_in_the_transport({}, "endpoint")

    def test_over_the_message_channel(self):
        self.check_key_stays_in_the_transport(BLOCKED_POLICY, "channel")


if __name__ == "__main__":
    unittest.main()
