"""Camera and microphone: granted to the POS application's origin only.
Screen capture: refused to every origin."""
import unittest

from harness import App, PosServer, click_in_view
from shell_support import page

CAPTURE = """
try {
  const stream = await navigator.mediaDevices.getUserMedia({audio: true, video: true});
  const kinds = stream.getTracks().map((t) => t.kind).sort();
  stream.getTracks().forEach((t) => t.stop());
  return ['granted', kinds];
} catch (e) {
  return ['refused', e.name];
}
"""

# Screen capture must be asked for from a user gesture: a click runs it.
DISPLAY_CAPTURE_ON_CLICK = """
window.displayCapture = null;
document.addEventListener('click', async () => {
  try {
    const stream = await navigator.mediaDevices.getDisplayMedia({video: true});
    stream.getTracks().forEach((t) => t.stop());
    window.displayCapture = ['granted'];
  } catch (e) {
    window.displayCapture = ['refused', e.name];
  }
}, {once: true});
return true;
"""
DISPLAY_CAPTURE_OUTCOME = """
while (!window.displayCapture) await new Promise((r) => setTimeout(r, 20));
return window.displayCapture;
"""


class CapturePermission(unittest.TestCase):
    def test_pos_origin_gets_capture_and_another_origin_does_not(self):
        with PosServer() as server, App() as app:
            server.wait_beacon("loaded")
            self.assertEqual(server.eval(CAPTURE), ["granted", ["audio", "video"]])

            # The same server under another host name is another origin.
            other = "http://localhost:%d/" % server.port
            server.navigate(other)
            self.assertEqual(server.wait_beacon("loaded")["href"], other)
            self.assertEqual(page(server, CAPTURE), ["refused", "NotAllowedError"])

    def test_screen_capture_is_refused_even_to_the_pos_origin(self):
        with PosServer() as server, App() as app:
            server.wait_beacon("loaded")
            app.window_id()
            self.assertTrue(server.eval(DISPLAY_CAPTURE_ON_CLICK))
            click_in_view({"x": 0, "y": 0}, 300, 300)
            self.assertEqual(server.eval(DISPLAY_CAPTURE_OUTCOME), ["refused", "NotAllowedError"])


if __name__ == "__main__":
    unittest.main()
