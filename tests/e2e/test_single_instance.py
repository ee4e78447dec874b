import subprocess
import time
import unittest

from harness import NO_SESSION_BUS, App, PosServer, SessionBus, root_window, visible_windows


def focused_window():
    return subprocess.run(["xdotool", "getwindowfocus"], capture_output=True,
                          text=True).stdout.strip()


class SingleInstance(unittest.TestCase):
    def second_start(self, first, env):
        second = App(home=first.home, env=env).start()
        try:
            self.assertEqual(second.wait_exit(30), 0, second.stderr())
        finally:
            second.stop()
        self.assertIsNone(first.proc.poll(), "the first instance is still running")
        self.assertEqual(len(visible_windows()), 1, "still only the first window")

    def test_with_session_bus_second_start_raises_the_first_window(self):
        with SessionBus() as bus, PosServer() as server, App(env=bus.env()) as first:
            server.wait_beacon("loaded")
            first.window_id()
            [window] = visible_windows()
            subprocess.run(["xdotool", "windowfocus", "--sync", root_window()], check=True)
            self.assertNotEqual(focused_window(), window)
            self.second_start(first, bus.env())
            deadline = time.time() + 15
            while focused_window() != window and time.time() < deadline:
                time.sleep(0.1)
            self.assertEqual(focused_window(), window, "the first window came to the front")
            self.assertEqual(server.eval("return document.title"), "POS test page")

    def test_without_session_bus_second_start_stands_down(self):
        with PosServer() as server, App(env=NO_SESSION_BUS) as first:
            server.wait_beacon("loaded")
            first.window_id()
            self.second_start(first, NO_SESSION_BUS)
            self.assertEqual(server.eval("return document.title"), "POS test page")

    def test_second_start_without_bus_leaves_a_bus_instance_alone(self):
        with SessionBus() as bus, PosServer() as server, App(env=bus.env()) as first:
            server.wait_beacon("loaded")
            first.window_id()
            self.second_start(first, NO_SESSION_BUS)

    def test_second_start_with_bus_leaves_a_lone_instance_alone(self):
        # The first run has no bus to register on; the second finds the bus
        # free but the data folder locked.
        with SessionBus() as bus, PosServer() as server, App(env=NO_SESSION_BUS) as first:
            server.wait_beacon("loaded")
            first.window_id()
            self.second_start(first, bus.env())


if __name__ == "__main__":
    unittest.main()
