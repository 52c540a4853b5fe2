#!/bin/sh
# Renders the PNG and ICO icons from plumo.svg, and the installer's pictures from them. The results are committed, so the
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
# The installer's pictures, as 24-bit bitmaps, which NSIS needs: the welcome and finish
# pages' side (164 x 314) and the other pages' header (150 x 57, the icon on the right).
convert -size 164x314 gradient:'#f5f9fd-#c4daf0' \( "$work/256.png" -resize 128x128 \) \
  -geometry +18+48 -composite -alpha off -type TrueColor BMP3:installer-welcome.bmp
convert -size 150x57 xc:white \( "$work/256.png" -resize 48x48 \) -geometry +98+5 -composite \
  -alpha off -type TrueColor BMP3:installer-header.bmp
