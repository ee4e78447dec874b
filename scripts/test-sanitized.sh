#!/bin/sh
# Builds the core and its unit tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize/, no GTK) and runs them, with the
# replay of every fuzz seed and reproducer. Any sanitizer report fails the run.
set -eu
cd "$(dirname "$0")/.."
build=build-sanitize
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRU_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$(nproc)"
