#!/usr/bin/env bash
# kelvor-art import of 256 images of 64 x 64 into one ART file against
# ImageMagick's convert of the same images onto the same palette (+dither
# -remap with the palette's swatch), one process on each side over all 256
# images, timed side by side with hyperfine.
# Usage: bench/tools/art_import_vs_convert.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
art=$build/bin/kelvor-art
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A palette of 256 colours spread over the cube (6-bit steps), as a GIMP file.
{
  echo "GIMP Palette"
  for i in $(seq 0 255); do
    echo "$(( (i * 37) % 64 * 4 )) $(( (i * 11 + i / 16) % 64 * 4 )) $(( (i * 5 + i / 4) % 64 * 4 ))"
  done
} > bench.gpl
"$art" palette import --output PALETTE.DAT bench.gpl > /dev/null
"$art" palette export --output swatch.png PALETTE.DAT > /dev/null

# 256 different images: plasma fractals from fixed seeds.
mkdir images out
for i in $(seq -w 0 255); do
  convert -seed "$((10#$i + 1))" -size 64x64 plasma:fractal "images/img$i.png"
done

hyperfine --warmup 2 --runs 10 --export-markdown results.md \
  -n "kelvor-art import" "$art import --palette PALETTE.DAT --output out/TILES000.ART images/img*.png" \
  -n "convert +dither -remap" "convert images/img*.png +dither -remap swatch.png out/remapped-%03d.png"
cat results.md
