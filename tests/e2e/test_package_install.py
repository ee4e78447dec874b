"""Installing the Debian package system-wide, starting it and removing it.

It needs root (CI runs as root); without it every test here is skipped, and
the module, alone in its ctest entry, shows as skipped rather than passed.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

import package_lock
from harness import NO_SESSION_BUS, App
from test_package import APP_ID, build_package, desktop_entry, window_class

INSTALLED_ENTRY = "/usr/share/applications/%s.desktop" % APP_ID


class PackageInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("installing a package needs root")
        cls.out = tempfile.mkdtemp(prefix="kavru-deb-")
        cls.deb = build_package(cls.out)
        cls.lock = package_lock.hold()

    @classmethod
    def tearDownClass(cls):
        cls.lock.close()
        shutil.rmtree(cls.out, ignore_errors=True)

    def test_package_installs_and_starts(self):
        apt = ["apt-get", "-o", "DPkg::Lock::Timeout=300", "-y", "--no-install-recommends"]
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(apt + ["install", self.deb], check=True, capture_output=True, env=env)
        try:
            self.assertEqual(shutil.which("kavru-pos"), "/usr/bin/kavru-pos")
            subprocess.run(["desktop-file-validate", INSTALLED_ENTRY], check=True)
            with App(program="/usr/bin/kavru-pos", env=NO_SESSION_BUS) as app:
                self.assertEqual(window_class(app)[1],
                                 desktop_entry(INSTALLED_ENTRY)["StartupWMClass"])
                self.assertIsNone(app.proc.poll())
        finally:
            subprocess.run(apt + ["purge", "kavru-pos"], check=True, capture_output=True, env=env)
        self.assertFalse(os.path.exists("/usr/bin/kavru-pos"))


if __name__ == "__main__":
    unittest.main()
