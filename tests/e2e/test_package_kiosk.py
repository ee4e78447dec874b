"""What a kiosk build's package adds: an XDG autostart entry and a systemd
user unit that start the till with the session (and bring it back after a
failure); the default package has neither.

The kiosk files are the package's `kiosk_autostart` component: the package
holds every component, so installing that component from a tree configured
with and without KAVRU_KIOSK shows what each package holds, without a
second build of the program."""
import configparser
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import BUILD_DIR, E2E_DIR

APP_ID = "ve.dudoreri.viveviz"
SOURCE_DIR = os.path.normpath(os.path.join(E2E_DIR, "..", ".."))
AUTOSTART = "etc/xdg/autostart/%s.desktop" % APP_ID
UNIT = "usr/lib/systemd/user/kavru-pos.service"
RETRY_TIMER = "usr/lib/systemd/user/kavru-pos-retry.timer"
SESSION_START = "bin/kavru-pos-session"  # below the prefix
WANTS = "usr/lib/systemd/user/graphical-session.target.wants/kavru-pos.service"
COMPONENT = "kiosk_autostart"


def installed_files(build_dir, destination):
    """Installs the kiosk component of `build_dir` under `destination` and
    lists what it put there, relative to it."""
    subprocess.run(["cmake", "--install", build_dir, "--component", COMPONENT], check=True,
                   capture_output=True, env=dict(os.environ, DESTDIR=destination))
    found = []
    for root, _, files in os.walk(destination):
        found += [os.path.relpath(os.path.join(root, f), destination) for f in files]
    return sorted(found)


def unit_file(path):
    parser = configparser.RawConfigParser(delimiters=("=",), strict=False)
    parser.optionxform = str
    parser.read(path)
    return parser


class KioskPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kavru-kiosk-package-")
        cls.kiosk_build = os.path.join(cls.work, "build")
        # Configuring is enough: the component holds no built file.
        subprocess.run(["cmake", "-S", SOURCE_DIR, "-B", cls.kiosk_build, "-DKAVRU_KIOSK=ON",
                        "-DKAVRU_BUILD_TESTS=OFF"], check=True, capture_output=True)
        cls.root = os.path.join(cls.work, "root")
        cls.files = installed_files(cls.kiosk_build, cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_the_kiosk_package_has_both_and_the_default_one_neither(self):
        prefix = subprocess.run(["cmake", "-L", "-N", self.kiosk_build], capture_output=True,
                                text=True, check=True).stdout
        prefix = re.search(r"^CMAKE_INSTALL_PREFIX:PATH=/(.*)$", prefix, re.M).group(1)
        self.assertEqual(self.files, sorted([AUTOSTART, UNIT, RETRY_TIMER, WANTS,
                                             os.path.join(prefix, SESSION_START)]))
        self.assertEqual(os.readlink(os.path.join(self.root, WANTS)), "../kavru-pos.service")
        with tempfile.TemporaryDirectory() as default_root:
            self.assertEqual(installed_files(BUILD_DIR, default_root), [])

    def test_the_autostart_entry_validates_and_starts_the_program(self):
        path = os.path.join(self.root, AUTOSTART)
        subprocess.run(["desktop-file-validate", path], check=True)
        entry = unit_file(path)["Desktop Entry"]
        self.assertEqual(entry["Type"], "Application")
        # It hands the program to the user unit, or keeps it running itself.
        self.assertEqual(entry["Exec"], "kavru-pos-session")
        # Under systemd the unit starts it, and only once.
        self.assertEqual(entry["X-GNOME-HiddenUnderSystemd"], "true")

    def test_the_unit_verifies_and_restarts_only_a_failure(self):
        unit = unit_file(os.path.join(self.root, UNIT))
        self.assertEqual(unit["Service"]["ExecStart"], "kavru-pos")
        self.assertEqual(unit["Service"]["Restart"], "on-failure")
        self.assertEqual(unit["Service"]["RestartSec"], "2s")
        # Never given up: a burst of failed starts pauses, then tries again.
        self.assertEqual(unit["Unit"]["StartLimitBurst"], "5")
        self.assertEqual(unit["Unit"]["OnFailure"], "kavru-pos-retry.timer")
        timer = unit_file(os.path.join(self.root, RETRY_TIMER))["Timer"]
        self.assertEqual((timer["OnActiveSec"], timer["Unit"], timer["RemainAfterElapse"]),
                         ("60s", "kavru-pos.service", "no"))
        self.assertEqual(unit["Unit"]["PartOf"], "graphical-session.target")
        self.assertEqual(unit["Unit"]["After"], "graphical-session.target")
        self.assertEqual(unit["Install"]["WantedBy"], "graphical-session.target")
        # systemd-analyze checks that the program exists: point it at the
        # built one, as the package's is not installed here. A user manager
        # of its own needs only a runtime folder.
        with tempfile.TemporaryDirectory() as folder:
            checked = os.path.join(folder, "kavru-pos.service")
            with open(os.path.join(self.root, UNIT)) as f:
                text = f.read()
            built = os.path.abspath(os.path.join(BUILD_DIR, "kavru-pos"))
            with open(checked, "w") as f:
                f.write(text.replace("ExecStart=kavru-pos", "ExecStart=" + built))
            shutil.copy(os.path.join(self.root, RETRY_TIMER), folder)
            runtime = os.path.join(folder, "runtime")
            os.mkdir(runtime, 0o700)
            verify = subprocess.run(["systemd-analyze", "--user", "verify", checked,
                                     os.path.join(folder, "kavru-pos-retry.timer")],
                                      capture_output=True, text=True,
                                      env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
        self.assertEqual((verify.returncode, verify.stdout + verify.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main()
