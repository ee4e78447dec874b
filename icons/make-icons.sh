#!/bin/sh
# Regenerates the committed icon files from the SVG sources.
# Needs: librsvg2-bin (rsvg-convert), pngquant, icoutils (icotool).
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 32 128 256; do
  rsvg-convert -w "$size" -h "$size" square.svg -o "$tmp/$size.png"
done
cp "$tmp/32.png" 32x32.png
cp "$tmp/128.png" 128x128.png
cp "$tmp/256.png" 128x128@2x.png
rsvg-convert -w 16 -h 16 square.svg -o "$tmp/16.png"
rsvg-convert -w 48 -h 48 square.svg -o "$tmp/48.png"
icotool -c -o icon.ico "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" -r "$tmp/256.png"
# The offline page logo: 92x96, indexed colour with per-entry transparency.
rsvg-convert -w 92 -h 96 logo.svg -o "$tmp/logo.png"
pngquant --force --strip --output logo.png 256 "$tmp/logo.png"
