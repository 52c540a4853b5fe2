#!/bin/sh
# Renders the PNG and ICO icons from plumo.svg. The results are committed, so the
# builds need neither tool: run this after changing plumo.svg, with Debian's
# librsvg2-bin (rsvg-convert) and imagemagick (convert) installed.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 24 32 48 64 256; do
  rsvg-convert -w "$size" -h "$size" plumo.svg -o "$work/$size.png"
done
cp "$work/48.png" plumo-48.png
cp "$work/256.png" plumo-256.png
# convert keeps the 256-pixel picture as PNG inside the ICO, the smaller ones as bitmaps.
convert "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" "$work/64.png" \
  "$work/256.png" -strip plumo.ico
