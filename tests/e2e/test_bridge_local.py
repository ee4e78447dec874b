"""The bridge as a local page (the local origin) sees it."""
import unittest

from harness import App, PosServer, wait_probe

LOCAL_ROOT = "kavru://localhost/"


class BridgeLocalPage(unittest.TestCase):
    def test_local_page_gets_not_found_for_its_own_commands_and_acl_for_groups(self):
        with PosServer() as server, App() as app:
            server.wait_beacon("loaded")
            server.navigate(LOCAL_ROOT)
            line = wait_probe(app, lambda l: l["event"] == "bridge" and l["uri"] == LOCAL_ROOT,
                              what="bridge answers on the local page")
            bridge = line["bridge"]
            self.assertEqual(bridge["labels"], ["main", "main"])
            # The same invocation from the remote page is refused by the table
            # (test_bridge); a local page reaches the missing command itself.
            self.assertEqual(bridge["greet"], ["error", "Command greet not found"])
            self.assertEqual(bridge["print"],
                             ["error", "Command plugin:webview|print not allowed by ACL"])
            self.assertEqual(bridge["start_dragging"],
                             ["error", "Command plugin:window|start_dragging not allowed by ACL"])


if __name__ == "__main__":
    unittest.main()
