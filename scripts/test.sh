#!/bin/sh
# Installs what is missing, lints the scripts put into pages, builds everything
# (the benchmarks too, so that they keep up with the code; they are not run)
# and runs all tests (unit tests and the end-to-end tests in a real window
# under Xvfb), then the unit tests under ASan and UBSan and every fuzz target
# for a short time.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/lint-js.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRU_BUILD_BENCH=ON
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j"$(nproc)")
scripts/test-sanitized.sh
scripts/fuzz.sh 20
