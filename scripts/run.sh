#!/bin/sh
# Installs what is missing, builds Kavru POS and runs it. Without a display the
# program runs under Xvfb and a screenshot of its window is saved instead.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target kavru-pos
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/kavru-pos
fi
shot="$(pwd)/kavru-pos-screenshot.png"
xvfb-run -a -s "-screen 0 1920x1080x24" sh -c '
  build/kavru-pos & pid=$!
  for i in $(seq 1 100); do
    win=$(xdotool search --onlyvisible --pid $pid --name "^Kavru POS$" 2>/dev/null | head -n1)
    [ -n "$win" ] && break; sleep 0.1
  done
  sleep 5
  import -window "$win" "$1"
  kill -TERM $pid; wait $pid' sh "$shot"
if [ ! -s "$shot" ]; then
  echo "No display: ran Kavru POS under Xvfb, but taking the screenshot failed" >&2
  exit 1
fi
echo "No display: ran Kavru POS under Xvfb and saved a screenshot of its window to $shot"
