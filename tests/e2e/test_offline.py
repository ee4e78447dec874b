import http.server
import os
import shutil
import ssl
import subprocess
import tempfile
import threading
import time
import unittest

from connection_log import ConnectionLog
from harness import App, PosServer, click_in_view, probe_lines, wait_probe

LOCAL_ROOT = "kavru://localhost/"
BRAND_BLUE = "rgb(4, 97, 251)"


def is_offline_page(line):
    page = line.get("page") or {}
    return (line["event"] == "finished" and line["uri"].startswith(LOCAL_ROOT)
            and page.get("h1") == "Kavru POS" and page.get("button") == "Qayta urinish")


def failed_loads_of(app, uri):
    return [l for l in probe_lines(app) if l["event"] == "failed" and l["uri"] == uri]


class OfflineFallback(unittest.TestCase):
    def test_server_down_at_start_shows_offline_page_then_pos_page_by_itself(self):
        server = PosServer()
        with App() as app:
            offline = wait_probe(app, is_offline_page, what="offline page")
            self.assertEqual(offline["page"]["p"], "Internet aloqasi yo'q")
            self.assertEqual(offline["page"]["h1_color"], BRAND_BLUE, "its styles apply")
            [failure] = failed_loads_of(app, server.origin + "/")
            self.assertEqual(failure["domain"], "g-io-error-quark")
            with server:
                loaded = server.wait_beacon("loaded", timeout=60)
                self.assertEqual(loaded["href"], server.origin + "/")
                self.assertEqual(server.eval("return document.title"), "POS test page")

    def test_retry_button_loads_the_failed_address(self):
        server = PosServer()
        with App() as app:
            offline = wait_probe(app, is_offline_page, what="offline page")
            # The page as the program serves it refuses an inline script (the
            # test probe adds one), while its retry script runs: see the button.
            probed = wait_probe(app, lambda l: l["event"] == "bridge" and l["uri"] == LOCAL_ROOT,
                                what="the probe's inline script on the offline page")
            self.assertEqual(probed["bridge"]["inline_script"],
                             {"ran": False, "violation": {"directive": "script-src-elem",
                                                          "blocked": "inline"}})
            rect = offline["page"]["button_rect"]
            centre = (rect["x"] + rect["width"] / 2, rect["y"] + rect["height"] / 2)
            self.assertEqual(len(failed_loads_of(app, server.origin + "/")), 1)

            # Still down: the button tries the failed address again (automatic
            # retries only load it once it accepts connections).
            click_in_view(offline["view"], *centre)
            wait_probe(app, lambda l: len(failed_loads_of(app, server.origin + "/")) >= 2,
                       timeout=15, what="second attempt at the failed address")
            wait_probe(app, lambda l: len([p for p in probe_lines(app) if is_offline_page(p)]) >= 2,
                       what="offline page again")
            # That the button loads a server that is back, rather than the
            # automatic retry, is the next test.

    def test_retry_button_loads_before_the_next_automatic_attempt(self):
        with App() as app:
            offline = wait_probe(app, is_offline_page, what="offline page")
            rect = offline["page"]["button_rect"]
            centre = (rect["x"] + rect["width"] / 2, rect["y"] + rect["height"] / 2)
            with ConnectionLog() as server:
                # An automatic attempt: a bare connection to see that the host
                # answers, then a load, which fails as the connection closes.
                # Two of them, so that the next one is at least 8 s away: a
                # loaded machine can take seconds between here and the click.
                wait_probe(app, lambda l: len(failed_loads_of(app, server.origin + "/")) >= 3,
                           timeout=120, what="two automatic attempts")
                wait_probe(app, lambda l: len([p for p in probe_lines(app) if is_offline_page(p)]) >= 3,
                           what="offline page again")
                self.assertGreaterEqual(len(server.connections), 4)
                self.assertEqual(set(server.connections), {None})
                # The next automatic attempt would start with a bare
                # connection again; the button loads at once.
                first = server.serve()
                click_in_view(offline["view"], *centre)
                # A failed load also ends in "finished", sometimes still under
                # the failed address: wait for the page itself.
                wait_probe(app, lambda l: l["event"] == "finished" and l["uri"] == server.origin + "/"
                           and (l.get("page") or {}).get("h1") == "POS", what="the POS page")
                self.assertEqual(server.connections[first:first + 1], ["GET /"], server.connections)

    def test_server_error_answer_is_shown_not_the_offline_page(self):
        with PosServer() as server:
            server.route("/", "<!doctype html><title>Oops</title><h1>Server error</h1>",
                         status=500)
            with App() as app:
                wait_probe(app, lambda l: l["event"] == "finished"
                           and (l.get("page") or {}).get("h1") == "Server error",
                           what="the server's error page")
                time.sleep(3)
                self.assertFalse([l for l in probe_lines(app) if l["uri"].startswith(LOCAL_ROOT)])

    def test_cancelled_navigation_shows_no_offline_page(self):
        def slow(handler):
            time.sleep(8)
            handler._send(200, "<title>slow</title>")

        # The page starts a navigation to a slow address and stops it.
        page = """<!doctype html><title>POS test page</title><script>
          setTimeout(() => { location.href = "/slow"; }, 300);
          setTimeout(() => window.stop(), 1000);
          setTimeout(() => fetch("/beacon/after-stop",
                                 {method: "POST", body: JSON.stringify(location.href)}), 3000);
        </script>"""
        with PosServer() as server:
            server.route("/", page)
            server.routes["/slow"] = slow
            with App() as app:
                cancelled = wait_probe(app, lambda l: l["event"] == "failed"
                                       and l["uri"].endswith("/slow"), what="cancelled load")
                self.assertEqual((cancelled["domain"], cancelled["code"]),
                                 ("WebKitNetworkError", 302))
                self.assertEqual(server.wait_beacon("after-stop"), server.origin + "/")
                self.assertFalse([l for l in probe_lines(app) if l["uri"].startswith(LOCAL_ROOT)])

    def test_certificate_error_is_left_to_the_web_view(self):
        self.assertTrue(shutil.which("openssl"),
                        "openssl makes the self-signed certificate (scripts/deps.sh installs it)")
        folder = tempfile.mkdtemp(prefix="kavru-tls-")
        cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                        "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1"], check=True,
                       capture_output=True)

        class Hello(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Length", "5")
                self.end_headers()
                self.wfile.write(b"hello")

        https = http.server.HTTPServer(("127.0.0.1", 0), Hello)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        https.socket = context.wrap_socket(https.socket, server_side=True)
        threading.Thread(target=https.serve_forever, daemon=True).start()
        address = "https://127.0.0.1:%d/" % https.server_address[1]
        try:
            with PosServer() as server:
                server.route("/", "", status=302, headers={"Location": address})
                app = App().start()
                self.addCleanup(app.cleanup)
                failed = wait_probe(app, lambda l: l["event"] == "failed" and l["uri"] == address,
                                    what="certificate failure")
                self.assertEqual(failed["domain"], "g-tls-error-quark")
                time.sleep(3)
                self.assertFalse([l for l in probe_lines(app) if l["uri"].startswith(LOCAL_ROOT)])
        finally:
            https.shutdown()
            https.server_close()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
