"""What a kiosk build's package adds: an XDG autostart entry and a systemd
user unit that start the till with the session (and bring it back after a
failure); the default package has neither.

The kiosk files are the package's `kiosk_autostart` component: the package
holds every component, so installing that component from a tree configured
with and without KAVRU_KIOSK shows what each package holds, without a
second build of the program."""
import configparser
import os
import pwd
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


def configure_kiosk(build_dir, *options):
    # Configuring is enough: the component holds no built file.
    subprocess.run(["cmake", "-S", SOURCE_DIR, "-B", build_dir, "-DKAVRU_KIOSK=ON",
                    "-DKAVRU_BUILD_TESTS=OFF", *options], check=True, capture_output=True)


def cache_value(build_dir, name):
    listed = subprocess.run(["cmake", "-L", "-N", build_dir], capture_output=True,
                            text=True, check=True).stdout
    return re.search(r"^%s:[A-Z]+=(.*)$" % name, listed, re.M).group(1)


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
        configure_kiosk(cls.kiosk_build)
        cls.root = os.path.join(cls.work, "root")
        cls.files = installed_files(cls.kiosk_build, cls.root)
        cls.prefix = cache_value(cls.kiosk_build, "CMAKE_INSTALL_PREFIX")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_the_kiosk_package_has_both_and_the_default_one_neither(self):
        self.assertEqual(self.files, sorted([AUTOSTART, UNIT, RETRY_TIMER, WANTS,
                                             os.path.join(self.prefix[1:], SESSION_START)]))
        self.assertEqual(os.readlink(os.path.join(self.root, WANTS)), "../kavru-pos.service")
        with tempfile.TemporaryDirectory() as default_root:
            self.assertEqual(installed_files(BUILD_DIR, default_root), [])

    def test_the_autostart_entry_validates_and_starts_the_program(self):
        path = os.path.join(self.root, AUTOSTART)
        subprocess.run(["desktop-file-validate", path], check=True)
        entry = unit_file(path)["Desktop Entry"]
        self.assertEqual(entry["Type"], "Application")
        # It hands the program to the user unit, or keeps it running itself:
        # the package's session start, by the path it is installed at.
        self.assertEqual(entry["Exec"], "/usr/bin/kavru-pos-session")
        # Under systemd the unit starts it, and only once.
        self.assertEqual(entry["X-GNOME-HiddenUnderSystemd"], "true")

    def test_the_unit_verifies_and_restarts_only_a_failure(self):
        unit = unit_file(os.path.join(self.root, UNIT))
        # Any user's session starts it, unless the build names the till's.
        self.assertNotIn("ConditionUser", unit["Unit"])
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
                f.write(text.replace("ExecStart=/usr/bin/kavru-pos", "ExecStart=" + built))
            shutil.copy(os.path.join(self.root, RETRY_TIMER), folder)
            runtime = os.path.join(folder, "runtime")
            os.mkdir(runtime, 0o700)
            verify = subprocess.run(["systemd-analyze", "--user", "verify", checked,
                                     os.path.join(folder, "kavru-pos-retry.timer")],
                                      capture_output=True, text=True,
                                      env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
        self.assertEqual((verify.returncode, verify.stdout + verify.stderr), (0, ""))

    def test_the_package_s_own_program_runs_never_another_on_the_path(self):
        # A kiosk build installs and packs under /usr: a kavru-pos left in
        # /usr/local/bin, first on the search path, must never run instead.
        self.assertEqual(self.prefix, "/usr")
        with open(os.path.join(self.kiosk_build, "CPackConfig.cmake")) as f:
            self.assertIn('set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")', f.read())
        program = "/usr/bin/kavru-pos"
        unit = unit_file(os.path.join(self.root, UNIT))
        self.assertEqual(unit["Service"]["ExecStart"], program)
        with open(os.path.join(self.root, self.prefix[1:], SESSION_START)) as f:
            self.assertIn('\nprogram="%s"\n' % program, f.read())
        # Another prefix is the one everything names, and the one packed.
        other = os.path.join(self.work, "opt-build")
        configure_kiosk(other, "-DCMAKE_INSTALL_PREFIX=/opt/kavru")
        files = installed_files(other, os.path.join(self.work, "opt-root"))
        self.assertIn("opt/kavru/" + SESSION_START, files)
        unit = unit_file(os.path.join(self.work, "opt-root", UNIT))
        self.assertEqual(unit["Service"]["ExecStart"], "/opt/kavru/bin/kavru-pos")
        entry = unit_file(os.path.join(self.work, "opt-root", AUTOSTART))["Desktop Entry"]
        self.assertEqual(entry["Exec"], "/opt/kavru/bin/kavru-pos-session")
        with open(os.path.join(other, "CPackConfig.cmake")) as f:
            self.assertIn('set(CPACK_PACKAGING_INSTALL_PREFIX "/opt/kavru")', f.read())


class SessionStartCalls:
    """The session start run with a stand-in systemctl first on its search
    path, which notes each call and says a user manager runs."""

    def __init__(self, folder):
        self.folder = folder
        self.log = os.path.join(folder, "calls")
        self.bin = os.path.join(folder, "bin")
        os.makedirs(self.bin)
        # Run by other users too.
        os.chmod(folder, 0o755)
        with open(self.log, "w"):
            pass
        os.chmod(self.log, 0o666)
        standin = os.path.join(self.bin, "systemctl")
        with open(standin, "w") as f:
            f.write("#!/bin/sh\necho \"$*\" >> '%s'\n" % self.log)
        os.chmod(standin, 0o755)

    def run(self, script, as_user=None, **env):
        """The calls the session start made, run by `as_user` (or by this
        test's user), with `env` as the session's display variables."""
        copied = os.path.join(self.folder, "kavru-pos-session")
        shutil.copy(script, copied)
        os.chmod(copied, 0o755)
        with open(self.log, "w"):
            pass
        command = [copied]
        if as_user:
            user = pwd.getpwnam(as_user)
            command = ["setpriv", "--reuid", str(user.pw_uid), "--regid", str(user.pw_gid),
                       "--clear-groups", *command]
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY")}
        ran = subprocess.run(command, capture_output=True, text=True, timeout=30, cwd="/",
                             env=dict(base, PATH=self.bin + os.pathsep + base["PATH"], **env))
        with open(self.log) as f:
            return ran.returncode, f.read().splitlines()


class SessionStart(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kavru-kiosk-session-start-")
        # The till's user runs the session start from below it.
        os.chmod(cls.work, 0o755)
        cls.till = pwd.getpwnam("nobody")
        # The till's own user, named by the chain's build.
        cls.named = os.path.join(cls.work, "named")
        configure_kiosk(cls.named, "-DKAVRU_TILL_USER=" + cls.till.pw_name)
        cls.named_root = os.path.join(cls.work, "named-root")
        installed_files(cls.named, cls.named_root)
        cls.any = os.path.join(cls.work, "any")
        configure_kiosk(cls.any)
        cls.any_root = os.path.join(cls.work, "any-root")
        installed_files(cls.any, cls.any_root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def script(self, root):
        return os.path.join(root, "usr", SESSION_START)

    def calls(self):
        return SessionStartCalls(tempfile.mkdtemp(dir=self.work))

    def test_a_new_session_clears_the_display_an_earlier_one_left(self):
        status, calls = self.calls().run(self.script(self.any_root), DISPLAY=":5")
        self.assertEqual(status, 0)
        self.assertEqual(calls, [
            "--user show-environment",
            # Cleared first, so no earlier session's Wayland socket or X
            # authority stays for the unit to start on.
            "--user unset-environment DISPLAY XAUTHORITY WAYLAND_DISPLAY",
            "--user set-environment DISPLAY=:5",
            "--user reset-failed kavru-pos.service",
            "--user start kavru-pos.service",
        ])

    def test_the_unit_and_the_session_start_are_the_till_user_s_alone(self):
        unit = unit_file(os.path.join(self.named_root, UNIT))
        self.assertEqual(unit["Unit"]["ConditionUser"], self.till.pw_name)
        with tempfile.TemporaryDirectory() as runtime:
            verify = subprocess.run(["systemd-analyze", "--user", "verify", "--man=no",
                                     os.path.join(self.named_root, UNIT)],
                                    capture_output=True, text=True,
                                    env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
        # Only the program is missing here, never a word of the unit.
        self.assertEqual([line for line in (verify.stdout + verify.stderr).splitlines()
                          if "kavru-pos" not in line or "ConditionUser" in line], [])
        if os.geteuid() != 0:
            self.skipTest("running the session start as another user needs root")
        named = self.script(self.named_root)
        cases = [
            # (who runs it, whether it hands the till to the unit)
            ("root", False),
            (self.till.pw_name, True),
        ]
        for user, starts in cases:
            with self.subTest(user=user):
                status, calls = self.calls().run(named, as_user=user, DISPLAY=":5")
                self.assertEqual(status, 0)
                self.assertEqual("--user start kavru-pos.service" in calls, starts, calls)
                if not starts:
                    self.assertEqual(calls, [])
        # Any user's, without a name.
        status, calls = self.calls().run(self.script(self.any_root), as_user=self.till.pw_name,
                                         DISPLAY=":5")
        self.assertIn("--user start kavru-pos.service", calls)


if __name__ == "__main__":
    unittest.main()
