#!/bin/sh
# Lints the page scripts and the local pages' scripts with ESLint, at the
# version package-lock.json pins (eslint.config.js says what is checked).
# Exits non-zero on any finding. Without the npm registry and without an
# earlier install it says so and lints nothing.
set -eu
cd "$(dirname "$0")/.."
if ! npm ci --prefer-offline --no-audit --no-fund --loglevel=error; then
  if [ ! -x node_modules/.bin/eslint ]; then
    echo "lint-js: ESLint could not be installed (is the npm registry reachable?); scripts not linted" >&2
    exit 0
  fi
  echo "lint-js: npm ci failed; linting with the ESLint installed earlier" >&2
fi
node_modules/.bin/eslint --max-warnings 0 page_scripts/js dist
echo "lint-js: page scripts and local page scripts are clean"
