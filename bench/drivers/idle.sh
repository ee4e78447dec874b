#!/bin/sh
# The program at rest: CPU of its whole process tree over the minute after its
# page has loaded (startup.py's rest window, stretched to a minute), for the
# program of one build next to another build's, runs alternating, each on a
# fresh Xvfb screen and session bus like the rest of the bench. Both builds
# need -DKAVRU_BUILD_BENCH=ON (their bench/kavru-pos-bench).
#   bench/drivers/idle.sh BUILD_DIR LABEL=OTHER_BUILD_DIR [RUNS (3)] [OUTPUT (idle.json)]
# Prints each run and writes the raw runs; the figure is idle_cpu_share, in
# cores busy.
set -eu
cd "$(dirname "$0")/../.."
BUILD="$1"
OTHER="$2"
RUNS="${3:-3}"
OUTPUT="${4:-idle.json}"
PORT="${KAVRU_BENCH_PORT:-18805}"
dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  python3 bench/drivers/startup.py --build-dir "$BUILD" --port "$PORT" --runs "$RUNS" --settle 61 \
  --only kavru-pos --other-build "$OTHER" --output "$OUTPUT"
python3 - "$OUTPUT" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
for name in data["commands"]:
    shares = [run["idle_cpu_share"] for run in data["raw"][name]]
    print("%-20s cores busy at rest: %s" % (name, " ".join("%.4f" % s for s in shares)))
PY
