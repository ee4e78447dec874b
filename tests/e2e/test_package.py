import configparser
import glob
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

from harness import BUILD_DIR, NO_SESSION_BUS, App, visible_windows

APP_ID = "ve.dudoreri.viveviz"
PACKAGING = os.path.join(BUILD_DIR, "packaging")
DESKTOP = os.path.join(PACKAGING, APP_ID + ".desktop")
METAINFO = os.path.join(PACKAGING, APP_ID + ".metainfo.xml")
DEB_NAME = "kavru-pos_0.1.0_amd64.deb"


def desktop_entry(path=DESKTOP):
    parser = configparser.RawConfigParser(delimiters=("=",))
    parser.optionxform = str
    parser.read(path)
    return parser["Desktop Entry"]


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    return struct.unpack(">II", header[16:24])


def window_class(app):
    app.window_id(timeout=30)
    deadline = time.time() + 30
    while not visible_windows() and time.time() < deadline:
        time.sleep(0.1)
    [window] = visible_windows()
    out = subprocess.run(["xprop", "-id", window, "WM_CLASS"], capture_output=True, text=True,
                         check=True).stdout
    return re.findall(r'"([^"]*)"', out)


class DesktopFiles(unittest.TestCase):
    def test_desktop_entry_validates_and_names_the_program(self):
        subprocess.run(["desktop-file-validate", DESKTOP], check=True)
        entry = desktop_entry()
        self.assertEqual(entry["Name"], "Kavru POS")
        self.assertEqual(entry["Exec"], "kavru-pos")
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertIn("Finance", entry["Categories"].split(";"))

    def test_appstream_metadata_validates(self):
        subprocess.run(["appstreamcli", "validate", "--no-net", METAINFO], check=True)
        with open(METAINFO) as f:
            text = f.read()
        self.assertIn("<id>%s</id>" % APP_ID, text)
        self.assertIn('<release version="0.1.0"', text)
        self.assertIn('<launchable type="desktop-id">%s.desktop</launchable>' % APP_ID, text)

    def test_startup_wm_class_is_the_class_of_the_real_window(self):
        with App(program=os.path.join(BUILD_DIR, "kavru-pos"), env=NO_SESSION_BUS) as app:
            self.assertEqual(window_class(app)[1], desktop_entry()["StartupWMClass"])

    def test_install_puts_program_entry_metadata_and_icons_in_place(self):
        prefix = tempfile.mkdtemp(prefix="kavru-install-")
        try:
            subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True,
                           capture_output=True)
            self.assertTrue(os.access(os.path.join(prefix, "bin", "kavru-pos"), os.X_OK))
            self.assertTrue(os.path.isfile(
                os.path.join(prefix, "share", "applications", APP_ID + ".desktop")))
            self.assertTrue(os.path.isfile(
                os.path.join(prefix, "share", "metainfo", APP_ID + ".metainfo.xml")))
            for size in (32, 128, 256):
                icon = os.path.join(prefix, "share", "icons", "hicolor", "%dx%d" % (size, size),
                                    "apps", APP_ID + ".png")
                self.assertEqual(png_size(icon), (size, size), icon)
        finally:
            shutil.rmtree(prefix, ignore_errors=True)


def build_package(out):
    """Builds the Debian package into the folder `out`; returns its path."""
    subprocess.run(["cpack", "-G", "DEB", "--config",
                    os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", out],
                   check=True, capture_output=True)
    return os.path.join(out, DEB_NAME)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="kavru-deb-")
        cls.deb = build_package(cls.out)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def test_package_is_named_and_depends_on_what_the_program_links(self):
        self.assertTrue(os.path.isfile(self.deb), glob.glob(self.out + "/*"))
        self.assertEqual(self.field("Package"), "kavru-pos")
        self.assertEqual(self.field("Version"), "0.1.0")
        depends = self.field("Depends")
        for library in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libc6"):
            self.assertIn(library, depends)
        files = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True,
                               check=True).stdout
        self.assertIn("./usr/bin/kavru-pos", files)
        self.assertIn("./usr/share/applications/%s.desktop" % APP_ID, files)
        # Only a kiosk build's package starts the program at login.
        self.assertNotIn("/etc/xdg/autostart/", files)
        self.assertNotIn("/systemd/user/", files)


if __name__ == "__main__":
    unittest.main()
