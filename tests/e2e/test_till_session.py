"""The unattended till in the session a shop sets up: Openbox started as its
session starts it, which runs the kiosk package's autostart entry. That
entry's session start hands the program to the systemd user unit where a user
manager runs, and keeps it running itself where none does. Either way an
abnormal end (a kill, an abort, a failed start) brings the till back, a clean
one (SIGTERM, the staff close) leaves it closed, and a till that keeps failing
to start is tried again at a slower pace, never given up.

The package's own files are used, filled in as the build fills them in, but
with the kiosk test program behind a small wrapper in place of the program:
it notes every start and can be told to fail."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import launch
from harness import NO_SESSION_BUS, App, PosServer, program_path, test_reports, xdotool
from shell_support import wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGING = os.path.join(HERE, "..", "..", "packaging", "kiosk")
KIOSK = os.path.abspath(program_path("kavru-pos-e2e-kiosk"))
APP_ID = "ve.dudoreri.viveviz"
UNIT = "kavru-pos.service"
QUESTION = "Kavru POS yopilsinmi?"
QUICK_TRIES = 5


def render(template, values):
    """A packaging template filled in the way the build fills it in."""
    with open(os.path.join(PACKAGING, template)) as f:
        text = f.read()
    return re.sub(r"@([A-Z_]+)@", lambda m: values[m.group(1)], text)


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


class UserManager:
    """A systemd user manager of the test's own. Its runtime folder and units
    are below `root`; it runs in a mount namespace of its own, where /run
    says that systemd booted the machine (a user manager refuses to run
    otherwise, and this container's first process is not systemd)."""

    def __init__(self, root):
        self.runtime = os.path.join(root, "run")
        self.config = os.path.join(root, "manager-config")
        self.units = os.path.join(self.config, "systemd", "user")
        os.makedirs(self.units)
        os.makedirs(self.runtime, 0o700, exist_ok=True)
        self.proc = None

    def start(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XAUTHORITY")}
        env.update(XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_HOME=self.config)
        self.proc = subprocess.Popen(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c",
             "mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system && "
             "exec /usr/lib/systemd/systemd --user"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        return wait_for(lambda: self.proc.poll() is not None or self.state_of_manager()
                        in ("running", "degraded"), timeout=30) and self.proc.poll() is None

    def systemctl(self, *args):
        return subprocess.run(["systemctl", "--user", *args], capture_output=True, text=True,
                              env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime))

    def state_of_manager(self):
        # Not is-system-running: that asks this namespace's /run first.
        return self.systemctl("show", "-p", "SystemState", "--value").stdout.strip()

    def unit_state(self):
        out = self.systemctl("show", "-p", "ActiveState", "-p", "SubState", UNIT).stdout
        return dict(line.split("=", 1) for line in out.split())

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.systemctl("stop", UNIT)
            self.systemctl("exit")
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(timeout=10)


class Session:
    """Openbox as the shop's session starts it, on this test's display, with
    the kiosk package's autostart entry, session start and units in place."""

    def __init__(self, test, server, user_manager):
        self.root = tempfile.mkdtemp(prefix="kavru-till-session-")
        test.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.bin = os.path.join(self.root, "bin")
        self.starts = os.path.join(self.root, "starts")
        self.fail_flag = os.path.join(self.root, "fail")
        self.home = os.path.join(self.root, "home")
        self.manager = UserManager(self.root) if user_manager else None
        program = os.path.join(self.bin, "kavru-pos")
        values = {"KAVRU_PROGRAM": program, "KAVRU_UNIT": UNIT,
                  "KAVRU_RETRY_TIMER": "kavru-pos-retry.timer",
                  "KAVRU_SESSION_START": os.path.join(self.bin, "kavru-pos-session"),
                  "KAVRU_APP_ID": APP_ID, "KAVRU_TILL_USER": "",
                  "KAVRU_CONDITION_USER": "# Any user's session starts the till."}
        app_env = dict(launch.private_folders(os.path.join(self.root, "app"), create=True),
                       KAVRU_E2E_PORT=str(server.port), NO_AT_BRIDGE="1", **NO_SESSION_BUS)
        exports = "".join("export %s='%s'\n" % item for item in sorted(app_env.items()))
        write(program, "#!/bin/sh\n"
                       "echo \"$$ $(date +%%s.%%N)\" >> '%s'\n"
                       "if [ -e '%s' ]; then exit 3; fi\n"
                       "%s"
                       "exec '%s' 2>> '%s'\n"
              % (self.starts, self.fail_flag, exports, KIOSK,
                 os.path.join(self.root, "stderr.log")), 0o755)
        write(os.path.join(self.bin, "kavru-pos-session"),
              render("session-start.sh.in", values), 0o755)
        write(os.path.join(self.root, "xdg", "autostart", APP_ID + ".desktop"),
              render("autostart.desktop.in", values))
        if self.manager:
            write(os.path.join(self.manager.units, UNIT), render("kavru-pos.service.in", values))
            write(os.path.join(self.manager.units, "kavru-pos-retry.timer"),
                  render("kavru-pos-retry.timer.in", values))
        self.env = dict(os.environ, HOME=self.home,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_CONFIG_DIRS=os.path.join(self.root, "xdg"),
                        XDG_RUNTIME_DIR=(self.manager.runtime if self.manager
                                         else os.path.join(self.root, "no-manager")),
                        PATH=self.bin + os.pathsep + os.environ["PATH"])
        os.makedirs(self.env["XDG_RUNTIME_DIR"], 0o700, exist_ok=True)
        self.openbox = None
        self.launchers = []
        test.addCleanup(self.stop)

    def start(self):
        if self.manager and not self.manager.start():
            raise unittest.SkipTest("no systemd user manager can run here (unshare refused?)")
        self.openbox = subprocess.Popen(["openbox-session"], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)

    def start_again(self):
        """What the next login does: the session start, once more."""
        launcher = subprocess.Popen(["kavru-pos-session"], env=self.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    start_new_session=True)
        self.launchers.append(launcher)
        if self.manager:
            # It only hands the program to the manager.
            launcher.wait(timeout=30)

    def stop(self):
        if self.manager:
            self.manager.stop()
        for launcher in self.launchers:
            if launcher.poll() is None:
                launcher.kill()
            launcher.wait(timeout=10)
        if self.openbox and self.openbox.poll() is None:
            os.killpg(self.openbox.pid, signal.SIGTERM)
            self.openbox.wait(timeout=10)

    def start_records(self):
        """(pid, time) of every start of the program, oldest first."""
        if not os.path.exists(self.starts):
            return []
        with open(self.starts) as f:
            return [(int(pid), float(at)) for pid, at in (line.split() for line in f)]

    def wait_starts(self, count, timeout=30):
        records = wait_for(lambda: len(self.start_records()) >= count and self.start_records(),
                           timeout=timeout)
        if not records:
            raise AssertionError("only %d starts, %d expected" % (len(self.start_records()), count))
        return records

    def supervisors(self):
        """The session start's own loop, while it runs."""
        out = subprocess.run(["pgrep", "-f", os.path.join(self.bin, "kavru-pos-session")],
                             capture_output=True, text=True).stdout
        return out.split()

    def settled_closed(self):
        """Whether nothing will start the program again."""
        if self.manager:
            return self.manager.unit_state() == {"ActiveState": "inactive", "SubState": "dead"}
        return self.supervisors() == []


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie is gone for this purpose.
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0] != "Z"


class Supervision:
    """The cases, for a session with and without a user manager."""
    user_manager = None

    def setUp(self):
        self.server = PosServer().start()
        self.addCleanup(self.server.stop)
        self.session = Session(self, self.server, self.user_manager)
        self.session.start()
        self.pid = self.wait_up(1)

    def wait_up(self, count):
        """The pid of start `count`, once its page has loaded."""
        pid = self.session.wait_starts(count)[count - 1][0]
        self.server.wait_beacon("loaded", timeout=60)
        if self.session.manager:
            # The unit runs it, not a loop of the session start.
            self.assertEqual(self.session.manager.systemctl(
                "show", "-p", "MainPID", "--value", UNIT).stdout.strip(), str(pid))
        return pid

    def test_an_abnormal_end_brings_it_back_and_a_clean_one_leaves_it_closed(self):
        starts = 1
        for how in (signal.SIGKILL, signal.SIGABRT):
            with self.subTest(signal=how.name):
                ended = time.monotonic()
                os.kill(self.pid, how)
                starts += 1
                self.pid = self.wait_up(starts)
                self.assertLess(time.monotonic() - ended, 30)
        os.kill(self.pid, signal.SIGTERM)
        self.assertTrue(wait_for(self.session.settled_closed, timeout=30))
        self.assertFalse(alive(self.pid))
        self.assertEqual(len(self.session.start_records()), starts)
        # The staff close, after the next start.
        self.session.start_again()
        starts += 1
        self.pid = self.wait_up(starts)
        window = launch.visible_window(self.pid, timeout=30, name="^Kavru POS$")
        xdotool("windowactivate", "--sync", window)
        xdotool("keydown", "ctrl+alt+shift+q")
        try:
            question = wait_for(lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(QUESTION)],
                capture_output=True, text=True).stdout.split(), timeout=15)
        finally:
            xdotool("keyup", "q", "shift", "alt", "ctrl")
        self.assertTrue(question, "the staff question is on screen")
        xdotool("windowactivate", "--sync", question[0])
        # "Bekor qilish" has the focus; "Yopish" is the next button.
        xdotool("key", "Tab", "space")
        self.assertTrue(wait_for(self.session.settled_closed, timeout=30))
        self.assertEqual(len(self.session.start_records()), starts)
        # The journal, on the program's stderr here, says who closed it.
        with open(os.path.join(self.session.root, "stderr.log")) as f:
            self.assertIn("Kavru POS was closed by staff", f.read())

    def test_a_till_that_cannot_start_is_tried_again_at_a_slower_pace(self):
        open(self.session.fail_flag, "w").close()
        os.kill(self.pid, signal.SIGKILL)

        def after_a_pause():
            times = [at for _, at in self.session.start_records()]
            gaps = [b - a for a, b in zip(times[1:], times[2:])]
            return next((i for i, gap in enumerate(gaps) if gap > 45), None) is not None and gaps

        # Quick tries, at most five starts in a minute, then a pause of about
        # a minute before the next.
        gaps = wait_for(after_a_pause, timeout=150)
        os.unlink(self.session.fail_flag)
        self.assertTrue(gaps, self.session.start_records())
        quick = gaps[:next(i for i, gap in enumerate(gaps) if gap > 45)]
        self.assertTrue(quick and all(gap < 10 for gap in quick), gaps)
        self.assertLessEqual(len(quick) + 2, QUICK_TRIES, gaps)
        # And it comes back once it can start.
        self.server.wait_beacon("loaded", timeout=90)


def private_x_server():
    """An Xvfb of the test's own, which it can take away as a session's end
    does; it writes its display number to a pipe once it accepts clients."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1280x800x24", "-nolisten", "tcp"],
                              pass_fds=[write_end], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = pipe.readline().strip()
    if not display:
        raise RuntimeError("Xvfb did not start (status %s)" % server.wait())
    return server, ":" + display


def journal_events(app):
    return [entry.get("KAVRU_EVENT") for entry in test_reports(app, "journal")]


class TheSessionsDisplayGone(unittest.TestCase):
    """The X server gone at log-out ends the session, not the till by a
    crash: the program ends with status 0, which neither the unit nor the
    session start's loop starts again, and the next start reports no
    abnormal end."""

    def test_its_x_server_gone_is_a_normal_end(self):
        server = PosServer().start()
        self.addCleanup(server.stop)
        home = tempfile.mkdtemp(prefix="kavru-display-gone-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        xvfb, display = private_x_server()
        self.addCleanup(lambda: xvfb.poll() is not None or (xvfb.kill(), xvfb.wait()))
        app = App(program=KIOSK, home=home, env=dict(NO_SESSION_BUS, DISPLAY=display)).start()
        self.addCleanup(app.cleanup)
        server.wait_beacon("loaded", timeout=60)
        self.assertIn("started", journal_events(app))
        xvfb.kill()
        xvfb.wait(timeout=10)
        self.assertEqual(app.wait_exit(timeout=30), 0, app.stderr()[-2000:])
        # The next session's start, on the test's own display.
        again = App(program=KIOSK, home=home, env=NO_SESSION_BUS).start()
        self.addCleanup(again.cleanup)
        server.wait_beacon("loaded", timeout=60)
        events = wait_for(lambda: "started" in journal_events(again) and journal_events(again))
        self.assertTrue(events, again.stderr()[-2000:])
        self.assertNotIn("started-after-abnormal-end", events)
        # A crash still tells: killed, the start after it says so.
        again.signal(signal.SIGKILL)
        again.wait_exit()
        third = App(program=KIOSK, home=home, env=NO_SESSION_BUS).start()
        self.addCleanup(third.cleanup)
        self.assertTrue(wait_for(lambda: "started-after-abnormal-end" in journal_events(third),
                                 timeout=30), journal_events(third))


class TheSessionsDisplayGoneUnderTheUserManager(unittest.TestCase):
    """The unit, whose session's X server goes away under it: it stays
    closed, neither restarted nor failed (which would start the retry
    timer)."""

    def test_the_unit_stays_closed(self):
        server = PosServer().start()
        self.addCleanup(server.stop)
        xvfb, display = private_x_server()
        self.addCleanup(lambda: xvfb.poll() is not None or (xvfb.kill(), xvfb.wait()))
        session = Session(self, server, user_manager=True)
        session.env["DISPLAY"] = display
        session.start()
        pid = session.wait_starts(1)[0][0]
        server.wait_beacon("loaded", timeout=60)
        manager = session.manager
        self.assertEqual(manager.systemctl("show", "-p", "MainPID", "--value", UNIT)
                         .stdout.strip(), str(pid))
        xvfb.kill()
        xvfb.wait(timeout=10)
        self.assertTrue(wait_for(session.settled_closed, timeout=30), manager.unit_state())
        out = manager.systemctl("show", "-p", "Result", "-p", "ExecMainStatus", UNIT).stdout
        self.assertEqual(dict(line.split("=", 1) for line in out.split()),
                         {"Result": "success", "ExecMainStatus": "0"})
        self.assertEqual(manager.systemctl("is-active", "kavru-pos-retry.timer").stdout.strip(),
                         "inactive")
        self.assertEqual(len(session.start_records()), 1)


class UnderTheUserManager(Supervision, unittest.TestCase):
    user_manager = True

    def test_a_new_session_starts_it_on_its_own_display_never_a_stale_one(self):
        manager = self.session.manager
        os.kill(self.pid, signal.SIGTERM)
        self.assertTrue(wait_for(self.session.settled_closed, timeout=30))
        # What an earlier session (a Wayland one) left in the manager.
        stale = {"WAYLAND_DISPLAY": "wayland-stale", "XAUTHORITY": "/nonexistent/stale"}
        manager.systemctl("set-environment", *("%s=%s" % item for item in stale.items()))
        self.session.start_again()
        pid = self.wait_up(2)
        told = dict(line.split("=", 1) for line in
                    manager.systemctl("show-environment").stdout.splitlines())
        with open("/proc/%d/environ" % pid, "rb") as f:
            ran = dict(item.decode().split("=", 1) for item in f.read().split(b"\0") if item)
        for name, value in stale.items():
            with self.subTest(name=name):
                self.assertNotEqual(told.get(name), value)
                self.assertNotEqual(ran.get(name), value)
        self.assertEqual(ran["DISPLAY"], os.environ["DISPLAY"])


class WithoutAUserManager(Supervision, unittest.TestCase):
    user_manager = False


if __name__ == "__main__":
    unittest.main()
