"""Offline sales through a kill of the whole program: the program, its web
and network processes all SIGKILLed at once (a power cut, the kernel's
out-of-memory killer), then started again on the same data folder. A sale
whose IndexedDB transaction completed is there again; localStorage keeps its
sales in order, losing only the newest (how many: bench/drivers/storage.py)."""
import shutil
import sys
import tempfile
import unittest

from harness import App, PosServer, wait_for
from offline_sales import SALES, SalesLog, kill_everything, local_storage_on_disk, sales_path


class OfflineSalesThroughAKill(unittest.TestCase):
    def setUp(self):
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)
        self.home = tempfile.mkdtemp(prefix="kavru-e2e-storage-")
        self.addCleanup(shutil.rmtree, self.home, True)

    def start(self, path):
        app = App(home=self.home, env={"KAVRU_E2E_POS_PATH": path}).start()
        self.addCleanup(app.cleanup)
        return app

    def record_kill_and_count(self, store, before_kill=lambda: None):
        """Records sales until SALES were reported stored and `before_kill()`
        returned, kills everything at once, starts again on the same folders
        and returns the sales reported stored and those the store held then."""
        recording = SalesLog(self.server)
        app = self.start(sales_path(store))
        before_kill()
        recording.wait_stored(SALES)
        killed_at, killed = kill_everything(app.proc.pid)
        acknowledged = recording.acknowledged()
        self.assertTrue(any(p != app.proc.pid for p in killed),
                        "the web and network processes were killed too")
        app.stop()

        counting = SalesLog(self.server)
        self.start(sales_path(store, action="count"))
        held = counting.wait_held()
        lost = sorted(set(acknowledged) - set(held))
        print("%s: %d of %d sales reported stored were lost (%s)" % (
            store, len(lost), len(acknowledged),
            ", ".join("%d %.0f ms before the kill" % (n, 1000 * (killed_at - acknowledged[n]))
                      for n in lost[:3]) + (" ..." if len(lost) > 3 else "")),
              file=sys.stderr)
        return acknowledged, held, lost

    def test_a_sale_whose_indexeddb_transaction_completed_survives(self):
        acknowledged, held, lost = self.record_kill_and_count("indexeddb")
        self.assertGreaterEqual(len(acknowledged), SALES)
        self.assertEqual(lost, [], "completed transactions lost")
        # The sales kept are the page's own, one after the other.
        self.assertEqual(sorted(held), list(range(1, len(held) + 1)))

    def test_localstorage_loses_no_sale_but_the_newest(self):
        on_disk = set()

        def some_sales_on_disk():
            # The engine writes local storage to disk on a timer of its own;
            # once it has, those sales must come back whatever follows.
            on_disk.update(wait_for(lambda: local_storage_on_disk(self.home), timeout=30))
            self.assertTrue(on_disk, "no sale of local storage reached the disk")

        acknowledged, held, lost = self.record_kill_and_count("localstorage", some_sales_on_disk)
        self.assertGreaterEqual(len(acknowledged), SALES)
        self.assertLessEqual(on_disk, set(held), "sales on disk before the kill were lost")
        # Whatever the last write to disk took, it took every sale before it:
        # what is kept is the first sales, what is lost only the last.
        self.assertEqual(sorted(held), list(range(1, len(held) + 1)))
        if lost:
            self.assertGreater(min(lost), max(held, default=0))


if __name__ == "__main__":
    unittest.main()
