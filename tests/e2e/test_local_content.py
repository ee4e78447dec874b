"""The local origin in the real web view: the offline page, its styles, its
retry script and the policy it is served with."""
import base64
import hashlib
import os
import re
import subprocess
import time
import unittest

from harness import (BUILD_DIR, E2E_DIR, App, PosServer, probe_lines, program_path, screenshot,
                     wait_probe, xdotool)

DIST = os.path.join(E2E_DIR, "..", "..", "dist")
# The local pages as the build put them together (local_content/CMakeLists.txt).
BUILT_PAGES = os.path.join(BUILD_DIR, "pages")
SHOT = os.path.join(BUILD_DIR, "tests", "e2e", "offline-page.png")

WHITE = (0xFF, 0xFF, 0xFF)
BLUE = (0x04, 0x61, 0xFB)
SLATE = (0x47, 0x55, 0x69)
MINT = (0x6E, 0xE7, 0xB7)


class Image:
    def __init__(self, path):
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                              text=True, check=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                                   check=True).stdout

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def where(self, colour, tolerance=2):
        """Coordinates of the pixels within `tolerance` of `colour`."""
        out = []
        for y in range(self.height):
            row = y * self.width * 3
            for x in range(self.width):
                i = row + x * 3
                if all(abs(self.data[i + c] - colour[c]) <= tolerance for c in range(3)):
                    out.append((x, y))
        return out


def capture(window, path, until, timeout=15):
    """Screenshots `window` until `until(image)` holds; returns the image."""
    deadline = time.time() + timeout
    while True:
        screenshot(window, path)
        image = Image(path)
        if until(image) or time.time() > deadline:
            return image
        time.sleep(0.3)


def is_blue(pixel):
    return all(abs(pixel[c] - BLUE[c]) <= 2 for c in range(3))


def blue_run_start(image, y, length):
    """Where the first blue run of `length` px in row `y` starts, or None."""
    run = 0
    for x in range(image.width):
        run = run + 1 if is_blue(image.at(x, y)) else 0
        if run >= length:
            return x - run + 1
    return None


def button_rows(image):
    """Rows of the button: its top is the first row with a blue run of 120 px;
    its height is followed down a column of its left padding, past the
    rounded corner and before the label."""
    top = next((y for y in range(image.height) if blue_run_start(image, y, 120) is not None), None)
    if top is None or top + 8 >= image.height:
        return []
    left = blue_run_start(image, top + 8, 120)
    if left is None:
        return []
    column = left + 12
    rows = [top + 8]
    while rows[0] > 0 and is_blue(image.at(column, rows[0] - 1)):
        rows.insert(0, rows[0] - 1)
    while rows[-1] + 1 < image.height and is_blue(image.at(column, rows[-1] + 1)):
        rows.append(rows[-1] + 1)
    return rows


def shows_offline_page(image):
    return len(image.where(BLUE)) > 2000 and image.where(SLATE)


LOCAL_ROOT = "kavru://localhost/"


def open_local_origin(server):
    server.wait_beacon("loaded")
    server.navigate(LOCAL_ROOT)


class LocalStartPage(unittest.TestCase):
    def test_a_window_started_on_a_local_page_loads_it_from_the_local_origin(self):
        program = program_path("kavru-pos-e2e-local-start")
        with PosServer(), App(program=program) as app:
            first = wait_probe(app, lambda line: line["event"] in ("finished", "failed"),
                               what="first load")
            self.assertEqual(first["event"], "finished", probe_lines(app))
            self.assertEqual(first["uri"], "kavru://localhost/index.html")
            with open(os.path.join(BUILT_PAGES, "index.html")) as f:
                title = re.search(r"<title>(.*)</title>", f.read()).group(1)
            self.assertEqual(first["page"]["title"], title)


class OfflinePage(unittest.TestCase):
    def test_local_origin_answers_the_pos_origin_with_fresh_nonces(self):
        with PosServer() as server, App():
            server.wait_beacon("loaded")
            # The fetch is cross-origin: it succeeds only when the response admits
            # the main window's origin (the POS address of this build).
            got = server.eval("""
                const read = async (url) => {
                  const r = await fetch(url);
                  return {status: r.status, type: r.headers.get("Content-Type"), body: await r.text()};
                };
                return [await read("kavru://localhost/"), await read("kavru://localhost/"),
                        await read("kavru://localhost/retry%2Ejs"), await read("kavru://localhost/a/b/c")];
            """)
            first, second, script, unknown = got
            for page in (first, second, unknown):
                self.assertEqual(page["status"], 200)
                self.assertEqual(page["type"], "text/html")
                self.assertIn("<h1>Kavru POS</h1>", page["body"])
            nonces = [re.search(r'<style nonce="(\d+)">', p["body"]).group(1) for p in (first, second)]
            self.assertNotEqual(nonces[0], nonces[1])
            with open(os.path.join(DIST, "retry.js")) as f:
                self.assertEqual(script["body"], f.read())
            self.assertEqual(script["type"], "text/javascript")

    def test_offline_page_renders_centred_and_retry_reloads_it(self):
        with PosServer() as server, App() as app:
            open_local_origin(server)
            window = app.window_id()
            image = capture(window, SHOT, shows_offline_page)
            self.assertTrue(shows_offline_page(image), "offline page not shown styled: " + SHOT)

            # White ground around a centred column: heading, then message, then button.
            for x, y in ((20, 60), (image.width - 30, 60), (20, image.height - 20),
                         (image.width - 30, image.height - 20), (image.width // 2, 80)):
                self.assertEqual(image.at(x, y), WHITE, (x, y))
            blue = image.where(BLUE)
            slate = image.where(SLATE)
            xs = [x for x, _ in blue]
            self.assertLessEqual(abs((min(xs) + max(xs)) / 2 - image.width / 2), 3)
            rows = button_rows(image)
            self.assertTrue(rows, "no button")
            heading_rows = [y for _, y in blue if y < min(rows)]
            self.assertTrue(heading_rows)
            slate_rows = [y for _, y in slate]
            self.assertLess(max(heading_rows), min(slate_rows))
            self.assertLess(max(slate_rows), min(rows))
            self.assertGreaterEqual(len(rows), 44)  # min-height 44px
            # The column (logo to button) sits in the middle, without scrolling.
            # The web view starts below the menu bar: the first white row at the left edge.
            view_top = next(y for y in range(image.height) if image.at(5, y) == WHITE)
            band = range(image.width // 2 - 150, image.width // 2 + 150)
            inked = [y for y in range(view_top, image.height)
                     if any(image.at(x, y) != WHITE for x in band)]
            view_middle = (view_top + image.height) / 2
            self.assertLessEqual(abs((min(inked) + max(inked)) / 2 - view_middle), 6)

            # The button is reached with the keyboard, which shows the mint outline.
            xdotool("windowfocus", "--sync", window)
            xdotool("key", "Tab")
            focused = capture(window, "/tmp/kavru-local-focused-%d.png" % os.getpid(),
                              lambda i: len(i.where(MINT, 6)) > 200)
            self.assertGreater(len(focused.where(MINT, 6)), 200)
            time.sleep(1)
            still = capture(window, "/tmp/kavru-local-still-%d.png" % os.getpid(), lambda i: True)
            self.assertGreater(len(still.where(MINT, 6)), 200, "outline went away by itself")

            # A click on the button reloads the document: the new document has no
            # focused element (no outline) and is styled again under its new nonce.
            centre_y = (min(rows) + max(rows)) // 2
            button_xs = [x for x, y in blue if y == centre_y]
            centre_x = (min(button_xs) + max(button_xs)) // 2
            xdotool("mousemove", "--window", window, centre_x, centre_y, "click", "1")
            xdotool("mousemove", "--window", window, 5, image.height - 5)
            reloaded = capture(window, "/tmp/kavru-local-reloaded-%d.png" % os.getpid(),
                               lambda i: not i.where(MINT, 6) and shows_offline_page(i))
            self.assertFalse(reloaded.where(MINT, 6), "click did not reload the page")
            self.assertTrue(shows_offline_page(reloaded))
            for path in ("focused", "still", "reloaded"):
                os.remove("/tmp/kavru-local-%s-%d.png" % (path, os.getpid()))


def button_centre(image):
    rows = button_rows(image)
    y = (min(rows) + max(rows)) // 2
    xs = [x for x, row in image.where(BLUE) if row == y]
    return (min(xs) + max(xs)) // 2, y


class FocusOutlineControl(unittest.TestCase):
    def test_click_without_the_retry_script_keeps_the_outline(self):
        # Shows that the outline vanishing after a click, as checked above, comes
        # from the reload: the same page without its retry script keeps it.
        with PosServer() as server, App() as app:
            server.wait_beacon("loaded")
            page = server.eval('return await (await fetch("kavru://localhost/")).text()')
            self.assertIn('<script src="retry.js"></script>', page)
            # Instead of the retry script, one that says when the frame after a
            # click is drawn.
            server.route("/local/no-retry.html", page.replace(
                '<script src="retry.js"></script>',
                '<script>addEventListener("click", () => requestAnimationFrame(() => '
                'requestAnimationFrame(() => fetch("/beacon/clicked", {method: "POST"}))));'
                '</script>'))
            server.navigate("/local/no-retry.html")
            window = app.window_id()
            path = "/tmp/kavru-control-%d.png" % os.getpid()
            image = capture(window, path, shows_offline_page)
            x, y = button_centre(image)
            xdotool("windowfocus", "--sync", window)
            xdotool("key", "Tab")
            self.assertGreater(len(capture(window, path, lambda i: i.where(MINT, 6)).where(MINT, 6)),
                               200)
            xdotool("mousemove", "--window", window, x, y, "click", "1")
            xdotool("mousemove", "--window", window, 5, image.height - 5)
            server.wait_beacon("clicked")
            self.assertGreater(len(capture(window, path, lambda i: True).where(MINT, 6)), 200)
            os.remove(path)


def offline_policy(nonce):
    """The policy the local origin sends with the offline page (see
    apply_page_policy): the configured policy with the style nonce and the
    retry script's digest added."""
    with open(os.path.join(DIST, "retry.js"), "rb") as f:
        digest = base64.b64encode(hashlib.sha256(f.read()).digest()).decode()
    return ("default-src 'self'; script-src 'self' 'sha256-%s'; "
            "style-src 'self' 'unsafe-inline' 'nonce-%s'; img-src 'self' data:" % (digest, nonce))


class OfflinePagePolicy(unittest.TestCase):
    def test_served_page_under_its_policy_runs_retry_and_blocks_inline_script(self):
        with PosServer() as server, App() as app:
            server.wait_beacon("loaded")
            page = server.eval('return await (await fetch("kavru://localhost/")).text()')
            nonce = re.search(r'<style nonce="(\d+)">', page).group(1)
            probed = page.replace("<head>", '<head>\n<script src="/local/probe.js"></script>', 1)
            probed = probed.replace(
                '<script src="retry.js">',
                '<script>fetch("/beacon/inline-ran", {method: "POST"});</script>\n'
                '<script src="retry.js">', 1)
            server.route("/local/offline.html", probed, headers={
                "Content-Security-Policy": offline_policy(nonce)})
            with open(os.path.join(DIST, "retry.js"), "rb") as f:
                server.route("/local/retry.js", f.read(), "text/javascript")

            server.drain_beacons()
            server.navigate("/local/offline.html")
            loaded = server.wait_beacon("probe-loaded")
            self.assertEqual(loaded["headingColor"], "rgb(4, 97, 251)")
            violation = server.wait_beacon("violation")
            self.assertTrue(violation["directive"].startswith("script-src"), violation)
            self.assertEqual(violation["blocked"], "inline")

            window = app.window_id()
            image = capture(window, "/tmp/kavru-policy-%d.png" % os.getpid(), shows_offline_page)
            rows = button_rows(image)
            centre_y = (min(rows) + max(rows)) // 2
            xs = [x for x, y in image.where(BLUE) if y == centre_y]
            os.remove("/tmp/kavru-policy-%d.png" % os.getpid())
            requests_before = sum(1 for _, path, _ in server.requests if path == "/local/offline.html")
            xdotool("mousemove", "--window", window, (min(xs) + max(xs)) // 2, centre_y, "click", "1")
            server.wait_beacon("probe-loaded")  # the reload
            requests_after = sum(1 for _, path, _ in server.requests if path == "/local/offline.html")
            self.assertEqual(requests_after, requests_before + 1)

            # Only the inline scripts were refused, once per load; never the
            # retry script or the style element. The reload's refusals are
            # reported as it is parsed: once one is in, a moment more brings
            # the rest.
            reloaded = server.wait_beacon("violation")
            time.sleep(1)
            rest = [reloaded] + [value for name, value in server.drain_beacons()
                                 if name == "violation"]
            self.assertTrue(all(v["directive"].startswith("script-src") and v["blocked"] == "inline"
                                for v in rest), rest)
            self.assertNotIn("inline-ran", [name for name, _ in server.drain_beacons()])


class LocalOriginPolicy(unittest.TestCase):
    def test_page_from_the_local_origin_is_under_the_policy_it_is_served_with(self):
        # The page as the local origin serves it, in the view: its styles
        # apply under their nonce, and an inline script without one (the test
        # probe adds it) is refused.
        with PosServer() as server, App() as app:
            open_local_origin(server)
            finished = wait_probe(app, lambda l: l["event"] == "finished" and l["uri"] == LOCAL_ROOT
                                  and (l.get("page") or {}).get("h1") == "Kavru POS",
                                  what="the local origin's page")
            self.assertEqual(finished["page"]["h1_color"], "rgb(4, 97, 251)")
            probed = wait_probe(app, lambda l: l["event"] == "bridge" and l["uri"] == LOCAL_ROOT,
                                what="the probe's inline script on the local origin's page")
            self.assertEqual(probed["bridge"]["inline_script"],
                             {"ran": False, "violation": {"directive": "script-src-elem",
                                                          "blocked": "inline"}})


if __name__ == "__main__":
    unittest.main()
