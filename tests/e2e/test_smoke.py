import unittest

from harness import App, PosServer


class Smoke(unittest.TestCase):
    def test_window_shows_the_pos_page(self):
        with PosServer() as server, App() as app:
            loaded = server.wait_beacon("loaded")
            self.assertEqual(loaded["href"], server.origin + "/")
            self.assertEqual(server.eval("return document.title"), "POS test page")
            app.window_id()


if __name__ == "__main__":
    unittest.main()
