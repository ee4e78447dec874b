#!/bin/sh
# Builds the libFuzzer targets (clang, build-fuzz/) and runs each for the
# given number of seconds (default 60) with its seeds and dictionary. Prints
# executions, crashes, sanitizer reports and time per target; a crashing
# input is copied into tests/fuzz/regressions/<target>/, which the ordinary
# test run replays. Exits non-zero when any target crashed.
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-60}"
case "$seconds" in '' | *[!0-9]*) echo "usage: $0 [seconds per target]" >&2; exit 2 ;; esac

build=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVRU_BUILD_FUZZ=ON -DKAVRU_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

failed=0
printf '%-16s %12s %9s %8s %10s %6s\n' target executions exec/s crashes sanitizer time
while read -r name program seeds regressions dicts; do
  work="$build/fuzz-work/$name"
  mkdir -p "$work/corpus" "$work/artifacts"
  rm -f "$work/artifacts/"*
  # libFuzzer takes one dictionary: the target's token lists, joined.
  cat $dicts >"$work/dict"
  inputs="$work/corpus $seeds"
  if [ -d "$regressions" ]; then inputs="$inputs $regressions"; fi
  start=$(date +%s)
  status=0
  # An input that runs for minutes is a finding too ("timeout"); the bound is
  # wide because a loaded machine can stall a run for tens of seconds.
  # shellcheck disable=SC2086
  "$program" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="$work/dict" -artifact_prefix="$work/artifacts/" $inputs >"$work/log" 2>&1 </dev/null ||
    status=$?
  elapsed=$(($(date +%s) - start))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -n 1)
  reports=$(grep -c -E 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' "$work/log" || true)
  crashes=0
  # slow-unit-* files only name the slowest input; they are not findings.
  for artifact in "$work/artifacts/"crash-* "$work/artifacts/"leak-* "$work/artifacts/"oom-* \
    "$work/artifacts/"timeout-*; do
    [ -f "$artifact" ] || continue
    crashes=$((crashes + 1))
    mkdir -p "$regressions"
    cp "$artifact" "$regressions/"
    echo "$name: new reproducer $regressions/$(basename "$artifact")" >&2
  done
  if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  printf '%-16s %12s %9s %8s %10s %5ss\n' "$name" "${runs:-0}" "${rate:-0}" "$crashes" "$reports" "$elapsed"
  if [ "$crashes" -ne 0 ]; then
    failed=1
    echo "$name: see $work/log" >&2
    grep -m 20 -E 'ERROR:|runtime error:|SUMMARY:|fuzz invariant|deadly signal|Test unit written' "$work/log" >&2 || true
  fi
done <"$build/fuzz_targets.txt"
exit "$failed"
