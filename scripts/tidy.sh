#!/bin/sh
# Runs clang-tidy (the checks in .clang-tidy) over the program's own sources,
# using the compile commands of a build configured with
# -DCMAKE_EXPORT_COMPILE_COMMANDS=ON. Slow (seconds of processor time per
# file), so it is not part of scripts/test.sh.
#   scripts/tidy.sh [build-dir] [folder...]   (default: build, every layer)
# A folder takes in its subfolders, except that shell/ and shell/gtk/ (the
# platform) are named apart.
# Exits non-zero when any check reports something.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
[ $# -gt 0 ] && shift
folders=${*:-common url config local_content page_scripts bridge policy shell shell/gtk app}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json missing; configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
  exit 2
fi
pattern=$(for folder in $folders; do
  case "$folder" in
    shell) echo "^$(pwd)/shell/[^/]+\$" ;;
    *) echo "^$(pwd)/${folder%/}/" ;;
  esac
done | paste -sd'|' -)
run-clang-tidy-14 -quiet -p "$build" -j "$(nproc)" "$pattern"
