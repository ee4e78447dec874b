#!/bin/sh
# Installs what building, running and testing need (Debian 12). Needs root or sudo.
set -eu
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
# The end-to-end tests also need dbus-daemon (a private session bus per
# program start), openssl (a self-signed certificate), and a print server of
# their own (cups: cupsd and its socket backend; cups-client: lpadmin, lpstat,
# cupsdisable; cups-bsd: lpr's tools; cups-ipp-utils: ipptool, which sets a
# queue's state reasons) whose output poppler-utils reads, and
# glib-compile-schemas (libglib2.0-bin: a settings schema folder without the
# desktop's), python3-gi (a stand-in screensaver service on that bus) and
# systemd (systemd-analyze checks the kiosk package's user unit, and a user
# manager of the tests' own runs it) and python3-xdg (Openbox's session runs
# the package's autostart entry with it). The program
# draws receipts for printers without a driver with poppler-glib; the tests
# read such a receipt back with tesseract-ocr. The kiosk suspends the X
# server's screen saver and DPMS (libxss-dev, libxext-dev); its test sets and
# reads them with xset (x11-xserver-utils). The kiosk's layout test sets
# keyboard layouts and reads key codes with setxkbmap and xkbcomp
# (x11-xkb-utils) and presses keys by their code through XTest (libxtst6).
# The customer display's tests and bench plug monitors in and out on Xorg's
# dummy driver (xserver-xorg-core, xserver-xorg-video-dummy); the harness's
# own test watches them come and go through GDK (gir1.2-gtk-3.0). The device
# tests read the serial line settings the program asks for with strace. A
# chain's journal server is tested with systemd-journal-remote (its upload
# and remote) and the README's query of it with jq. A chain's signed APT
# repository is made with reprepro and a throwaway key of gnupg's, and a
# till updated from it by unattended-upgrades.
PACKAGES="build-essential cmake pkg-config libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev
  libidn2-dev libunistring-dev nlohmann-json3-dev googletest libgtest-dev libbenchmark-dev xvfb
  xauth xdotool x11-utils
  imagemagick python3 dbus-daemon dbus-x11 openssl desktop-file-utils appstream file dpkg-dev
  clang-14 libclang-rt-14-dev openbox python3-xdg xclip libglib2.0-bin python3-gi systemd
  libcups2-dev cups cups-client cups-bsd cups-ipp-utils poppler-utils libpoppler-glib-dev
  tesseract-ocr libxss-dev libxext-dev x11-xserver-utils x11-xkb-utils libxtst6 xserver-xorg-core
  xserver-xorg-video-dummy gir1.2-gtk-3.0 strace systemd-journal-remote jq
  reprepro gnupg unattended-upgrades"
# npm installs ESLint for scripts/lint-js.sh; a Node.js from elsewhere that
# brings its own npm is kept.
if ! command -v npm >/dev/null 2>&1; then PACKAGES="$PACKAGES npm"; fi
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
