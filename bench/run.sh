#!/bin/sh
# Runs the whole benchmark suite, keeps its raw JSON in bench/results/ and
# writes bench/docs/RESULTS.md from it: start-up and memory under Xvfb (and
# start-up cut into phases with the commands pinned to two and four cores), the bridge
# round trip in the real web view, the core in process, size, scanner bursts
# and a shift soak, then the shift again side by side with the engine, and
# what the customer display costs in memory and how soon it follows a monitor
# plugged in or out, and a receipt printed each way (the page, a hidden frame,
# Chromium's kiosk printing, lp) to the last byte at a stand-in printer, with
# a kitchen ticket by print_html and a receipt and a ticket on two printers at
# once, and the counter's scale and scanner on stand-ins: a weight read
# against the scale's own reply time, a scan to its event, and scan bursts
# up to the pseudo-terminal's own speed, offline sales in IndexedDB and
# localStorage through a kill of the whole program (and of Chromium), and
# what a fleet build's settings file costs at start against the same
# settings compiled in. Not part of the tests; on a quiet
# 2-core machine it takes about half an hour, and the side-by-side shift
# (six shifts in a row) about 45 minutes more.
#   KAVRU_BENCH_BUILD_DIR (build-bench), KAVRU_BENCH_PORT (18805),
#   KAVRU_BENCH_RUNS (9): start-up runs per command,
#   KAVRU_BENCH_CUSTOMER_RUNS (5): customer display runs per command,
#   KAVRU_BENCH_RECEIPT_RUNS (5): prints per way of printing a receipt,
#   KAVRU_BENCH_SCAN_ROUNDS (3): scanner bursts per command and mode,
#   KAVRU_BENCH_SOAK_SCANS (20000): scans of the shift soak,
#   KAVRU_BENCH_PHASE_RUNS (3): start-up phase runs per command and set of cores,
#   KAVRU_BENCH_PHASE_CPUS ("2=0,1 4=0-3"): LABEL=CPUS sets the commands are
#     pinned to for the phases, KAVRU_BENCH_DRIVER_CPUS (all): the driver's and
#     Xvfb's (e.g. "2=11,12 4=11-14" and 13,14 on a shared machine),
#   KAVRU_BENCH_SIDE_BY_SIDE (1): 0 leaves out the side-by-side shift,
#   KAVRU_BENCH_STORAGE_ROUNDS (5): kills per program, store and sales count,
#   KAVRU_BENCH_FLEET_RUNS (30): start-ups per build of the fleet settings bench,
#   KAVRU_BENCH_UPDATE_RUNS (10): restarts of each kind in the update restart bench.
set -eu
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
BUILD="${KAVRU_BENCH_BUILD_DIR:-build-bench}"
PORT="${KAVRU_BENCH_PORT:-18805}"
RUNS="${KAVRU_BENCH_RUNS:-9}"
SCAN_ROUNDS="${KAVRU_BENCH_SCAN_ROUNDS:-3}"
SOAK_SCANS="${KAVRU_BENCH_SOAK_SCANS:-20000}"
SIDE_BY_SIDE="${KAVRU_BENCH_SIDE_BY_SIDE:-1}"
CUSTOMER_RUNS="${KAVRU_BENCH_CUSTOMER_RUNS:-5}"
RECEIPT_RUNS="${KAVRU_BENCH_RECEIPT_RUNS:-5}"
STORAGE_ROUNDS="${KAVRU_BENCH_STORAGE_ROUNDS:-5}"
UPDATE_RUNS="${KAVRU_BENCH_UPDATE_RUNS:-10}"
FLEET_RUNS="${KAVRU_BENCH_FLEET_RUNS:-30}"
PHASE_RUNS="${KAVRU_BENCH_PHASE_RUNS:-3}"
# LABEL=CPUS sets, one set of start-up phase runs each; the driver's own cores.
if [ "$(nproc)" -ge 4 ]; then DEFAULT_PHASE_CPUS="2=0,1 4=0-3"; else DEFAULT_PHASE_CPUS="2=0,1"; fi
PHASE_CPUS="${KAVRU_BENCH_PHASE_CPUS:-$DEFAULT_PHASE_CPUS}"
DRIVER_CPUS="${KAVRU_BENCH_DRIVER_CPUS:-0-$(($(nproc) - 1))}"
RESULTS="bench/results"

scripts/deps.sh
if ! command -v chromium >/dev/null 2>&1; then
  # The peer. Without it the start-up table has no Chromium column, and the
  # receipt table says Chromium was not measured.
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends chromium ||
    { $SUDO apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends chromium; } ||
    echo "bench: chromium could not be installed; its figures are skipped" >&2
fi

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRU_BUILD_BENCH=ON \
  -DKAVRU_BUILD_TESTS=OFF -DKAVRU_BENCH_PORT="$PORT"
cmake --build "$BUILD" -j"$(nproc)"
mkdir -p "$RESULTS" && rm -f "$RESULTS"/*.json
python3 bench/drivers/report.py --results "$RESULTS" --record begin

echo "bench: size" >&2
python3 bench/drivers/size.py --build-dir "$BUILD" --output "$RESULTS/size.json"

echo "bench: core, in process" >&2
"$BUILD/bench/bench-core" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
  --benchmark_out="$RESULTS/core.json" --benchmark_out_format=json

# One private session bus per group, so that no bus is autolaunched per run
# and none outlives the bench; one Xvfb screen like the tests'.
in_display() {
  dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
}
# The program's own rendering set-up without a GPU, for the floor variants.
NO_COMPOSITING="WEBKIT_DISABLE_COMPOSITING_MODE=1,GDK_GL=disable,GTK_OVERLAY_SCROLLING=0"
if [ -f bench/drivers/bridge.py ]; then
  echo "bench: bridge round trip" >&2
  in_display python3 bench/drivers/bridge.py --build-dir "$BUILD" --port "$PORT" \
    --output "$RESULTS/bridge.json"
fi
echo "bench: start-up and memory ($RUNS runs per command)" >&2
# Besides the three commands, variants that undo one tuning each (the program
# keeps a value set in its environment), and the floor with compositing off.
in_display python3 bench/drivers/startup.py --build-dir "$BUILD" --port "$PORT" --runs "$RUNS" \
  --variant "kavru-pos, GL probe=kavru-pos:GDK_GL=" \
  --variant "kavru-pos, overlay scrollbars=kavru-pos:GTK_OVERLAY_SCROLLING=1" \
  --variant "floor, compositing off=floor:$NO_COMPOSITING" \
  --output "$RESULTS/startup.json"

echo "bench: start-up phases on two and four cores ($PHASE_RUNS runs per command and set)" >&2
# Each command pinned to the cores named, the driver and Xvfb to theirs, and
# the same runs read each phase's CPU by process and thread.
PHASE_SETS=""
for cpu_set in $PHASE_CPUS; do PHASE_SETS="$PHASE_SETS --cpus $cpu_set"; done
# shellcheck disable=SC2086
taskset -c "$DRIVER_CPUS" dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  python3 bench/drivers/phases.py --build-dir "$BUILD" --port "$PORT" --runs "$PHASE_RUNS" $PHASE_SETS \
  --variant "kavru-pos, no GL driver in the UI=kavru-pos:WEBKIT_DISABLE_DMABUF_RENDERER=1,WEBKIT_WEB_RENDER_DEVICE_FILE=/dev/null" \
  --variant "floor, compositing off=floor:$NO_COMPOSITING" \
  --variant "floor, CPU painting=floor:WEBKIT_SKIA_ENABLE_CPU_RENDERING=1,GTK_OVERLAY_SCROLLING=0" \
  --output "$RESULTS/phases.json"
# shellcheck disable=SC2086
taskset -c "$DRIVER_CPUS" dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  python3 bench/drivers/phase_profile.py --build-dir "$BUILD" --port "$PORT" --runs "$PHASE_RUNS" \
  $PHASE_SETS --output "$RESULTS/phase-profile.json"

echo "bench: customer display memory ($CUSTOMER_RUNS runs per command) and plugging" >&2
# The builds with and without a customer display, and with a receipt printer,
# are the end-to-end test programs: the tests' targets in the same build
# folder, only those three built.
# The driver starts its own X server (Xorg's dummy driver, for a second
# monitor) and window manager; no Xvfb.
cmake -S . -B "$BUILD" -DKAVRU_BUILD_TESTS=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target kavru-pos-e2e-customer kavru-pos-e2e \
  kavru-pos-e2e-receipt
dbus-run-session -- python3 bench/drivers/customer_display.py --build-dir "$BUILD" --port "$PORT" \
  --runs "$CUSTOMER_RUNS" --output "$RESULTS/customer-display.json"

echo "bench: receipt printing ($RECEIPT_RUNS prints per way)" >&2
# Its own print server and stand-in printers; Chromium prints on the same
# display.
in_display python3 bench/drivers/receipt.py --build-dir "$BUILD" --runs "$RECEIPT_RUNS" \
  --output "$RESULTS/receipt.json"

echo "bench: the counter's devices" >&2
# The receipt test program again, with a shop settings file naming its
# pseudo-terminal stand-ins.
in_display python3 bench/drivers/devices.py --build-dir "$BUILD" --output "$RESULTS/devices.json"

echo "bench: offline sales through a kill ($STORAGE_ROUNDS rounds per program and store)" >&2
# The end-to-end program again, on the durability test's page.
in_display python3 bench/drivers/storage.py --build-dir "$BUILD" --rounds "$STORAGE_ROUNDS" \
  --sales 160 800 --output "$RESULTS/storage.json"

if [ "$(id -u)" -eq 0 ]; then
  echo "bench: the fleet settings file at start ($FLEET_RUNS runs per build)" >&2
  # Two more builds of the same tree: a fleet build, and one with the same
  # settings compiled in; only their bench program.
  TILL_SETTINGS="bench/programs/till_settings.conf"
  cmake -S . -B "$BUILD-fleet" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRU_BUILD_BENCH=ON \
    -DKAVRU_BUILD_TESTS=OFF -DKAVRU_BENCH_PORT="$PORT" -DKAVRU_FLEET=ON >/dev/null
  cmake --build "$BUILD-fleet" -j"$(nproc)" --target kavru-pos-bench
  cmake -S . -B "$BUILD-compiled" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRU_BUILD_BENCH=ON \
    -DKAVRU_BUILD_TESTS=OFF -DKAVRU_BENCH_PORT="$PORT" -DKAVRU_SHOP_SETTINGS="$TILL_SETTINGS" \
    >/dev/null
  cmake --build "$BUILD-compiled" -j"$(nproc)" --target kavru-pos-bench
  in_display python3 bench/drivers/fleet_settings.py --fleet-build "$BUILD-fleet" \
    --compiled-build "$BUILD-compiled" --settings "$TILL_SETTINGS" --port "$PORT" \
    --runs "$FLEET_RUNS" --output "$RESULTS/fleet-settings.json"
  "$BUILD/bench/bench-core" --benchmark_filter=TillSettings --benchmark_repetitions=9 \
    --benchmark_report_aggregates_only=true --benchmark_out="$RESULTS/till-settings.json" \
    --benchmark_out_format=json >/dev/null
else
  # A fleet build trusts only a settings file root owns.
  echo "bench: the fleet settings file needs root: skipped" >&2
fi

echo "bench: an update restart against a plain restart ($UPDATE_RUNS runs each)" >&2
# The fleet test program, a copy of it replaced as a package manager does.
cmake --build "$BUILD" -j"$(nproc)" --target kavru-pos-e2e-fleet
in_display python3 bench/drivers/update_restart.py --build-dir "$BUILD" --runs "$UPDATE_RUNS" \
  --output "$RESULTS/update-restart.json"

echo "bench: scanner bursts ($SCAN_ROUNDS per command and mode)" >&2
in_display python3 bench/drivers/scanner.py --build-dir "$BUILD" --port "$PORT" --rounds "$SCAN_ROUNDS" \
  --variant "floor, compositing off=floor:$NO_COMPOSITING" \
  --output "$RESULTS/scanner.json"

echo "bench: scanner input, four ways of taking the keys" >&2
in_display python3 bench/drivers/scanner.py --build-dir "$BUILD" --port "$PORT" --rounds "$SCAN_ROUNDS" \
  --scans 10 --modes plain handled rangetext inserttext --only kavru-pos \
  --variant "floor, compositing off=floor:$NO_COMPOSITING" \
  --variant "floor, compositing on, 640x400=floor:BENCH_FLOOR_SIZE=640x400" \
  --variant "floor, compositing on, 1920x1040=floor:BENCH_FLOOR_SIZE=1920x1040" \
  --output "$RESULTS/scanner-input.json"

echo "bench: shift soak ($SOAK_SCANS scans)" >&2
in_display python3 bench/drivers/soak.py --build-dir "$BUILD" --port "$PORT" --scans "$SOAK_SCANS" \
  --checkouts $((SOAK_SCANS / 20)) --navigations $((SOAK_SCANS / 100)) \
  --output "$RESULTS/soak.json"

if [ "$SIDE_BY_SIDE" != 0 ]; then
  # One run, alternated: the program as shipped, with the bridge's traffic,
  # the floor, Chromium, the floor again (the noise), the program without
  # its bridge.
  echo "bench: the shift side by side with the engine" >&2
  in_display python3 bench/drivers/soak.py --build-dir "$BUILD" --port "$PORT" --scans "$SOAK_SCANS" \
    --checkouts $((SOAK_SCANS / 20)) --navigations $((SOAK_SCANS / 100)) \
    --baseline-scans $((SOAK_SCANS / 20)) --lows-window $((SOAK_SCANS / 10)) \
    --variant "kavru-pos, bridge traffic=kavru-pos:KAVRU_BENCH_BRIDGE=traffic" \
    --variant "kavru-pos, bridge left out=kavru-pos:KAVRU_BENCH_BRIDGE=left-out" \
    --variant "floor, compositing off=floor:$NO_COMPOSITING" \
    --order "kavru-pos" "kavru-pos, bridge traffic" "floor, compositing off" chromium \
            "floor, compositing off" "kavru-pos, bridge left out" \
    --output "$RESULTS/soak-engine.json"
fi

python3 bench/drivers/report.py --results "$RESULTS" --record end
python3 bench/drivers/report.py --results "$RESULTS" --notes bench/docs/FINDINGS.md --output bench/docs/RESULTS.md
echo "bench: wrote bench/docs/RESULTS.md from $RESULTS/" >&2
