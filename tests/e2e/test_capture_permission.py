"""Camera and microphone: granted to the POS application's origin only."""
import unittest

from harness import App, PosServer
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


class CapturePermission(unittest.TestCase):
    def test_pos_origin_gets_capture_and_another_origin_does_not(self):
        with PosServer() as server, App() as app:
            server.wait_beacon("loaded")
            self.assertEqual(server.eval(CAPTURE), ["granted", ["audio", "video"]])

            # The same server under another host name is another origin.
            other = "http://localhost:%d/" % server.port
            server.eval("setTimeout(() => { location.href = %r; }, 50); return true" % other)
            self.assertEqual(server.wait_beacon("loaded")["href"], other)
            self.assertEqual(page(server, CAPTURE), ["refused", "NotAllowedError"])


if __name__ == "__main__":
    unittest.main()
