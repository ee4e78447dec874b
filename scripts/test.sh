#!/bin/sh
# Installs what is missing, lints the scripts put into pages, builds everything
# (the benchmarks too, so that they keep up with the code; they are not run)
# and runs all tests (unit tests and the end-to-end tests in a real window
# under Xvfb), then the unit tests of a shop's build (a receipt printer and a
# customer display compiled in), the unit tests under ASan and UBSan and
# every fuzz target for a short time.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/lint-js.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRU_BUILD_BENCH=ON
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j"$(nproc)")
# The unit tests hold in a build with every shop setting but the kiosk (a
# receipt printer, a customer display, a shop settings file) as in
# the default one; its end-to-end programs are those of build/, so only the
# unit tests are built and run here.
cmake -S . -B build-shop -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKAVRU_RECEIPT_PRINTER=socket://127.0.0.1:9100 -DKAVRU_RECEIPT_WIDTH_MM=58 \
      -DKAVRU_CUSTOMER_DISPLAY=/customer-display -DKAVRU_KIOSK=OFF \
      -DKAVRU_SHOP_SETTINGS="$PWD/tests/data/shop/counter.conf"
cmake --build build-shop -j"$(nproc)" --target unit_tests
build-shop/tests/unit_tests
scripts/test-sanitized.sh
scripts/fuzz.sh 20
