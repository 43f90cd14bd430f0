#!/bin/sh
# The sample game's data build: a script that kelvor-con finds errors in fails
# the build and leaves no archive; mended, the build packs the whole archive.
# usage: data_build_test.sh SOURCE_DIR WORK_DIR GENERATOR ART SOUND CON GRP
set -u
source_dir=$1 work=$2
rm -rf "$work" && mkdir -p "$work/scripts" || exit 1
cp "$source_dir/host/tarvik/data/GAME.CON" "$source_dir/host/tarvik/data/DEFS.CON" "$work/scripts/" || exit 1
printf 'definequote 9 BROKEN\r\nnotaword\r\n' >> "$work/scripts/GAME.CON"

cmake -S "$source_dir/tests/host/data_build" -B "$work/build" -G Ninja \
  -DTARVIK_DATA_RULES="$source_dir/host/tarvik/data/TarvikData.cmake" \
  -DTARVIK_SCRIPT_DIR="$work/scripts" -DTARVIK_LEVEL2="$source_dir/host/tarvik/levels/E1L2.MAP" \
  -DTOOLS_tarvik-content="$3" -DTOOLS_kelvor-art="$4" -DTOOLS_kelvor-sound="$5" \
  -DTOOLS_kelvor-con="$6" -DTOOLS_kelvor-grp="$7" >/dev/null || { echo "configure failed"; exit 1; }

if cmake --build "$work/build" >"$work/broken.log" 2>&1; then
  echo "the build passed a script with errors"; exit 1
fi
grep -q "notaword" "$work/broken.log" || { echo "the failure does not name the fault:"; cat "$work/broken.log"; exit 1; }
[ ! -e "$work/build/tarvik-data/TARVIK.GRP" ] || { echo "an archive was packed anyway"; exit 1; }

cp "$source_dir/host/tarvik/data/GAME.CON" "$work/scripts/GAME.CON"
cmake --build "$work/build" >"$work/mended.log" 2>&1 || { echo "the mended build failed:"; cat "$work/mended.log"; exit 1; }
listing=$("$7" list "$work/build/tarvik-data/TARVIK.GRP") || exit 1
for entry in PALETTE.DAT TABLES.DAT TILES000.ART TILES001.ART E1L1.MAP E1L2.MAP GAME.CON DEFS.CON \
             DOOR.VOC SHOT.VOC MUSIC.MID; do
  echo "$listing" | grep -q "^$entry " || { echo "no $entry in the archive"; echo "$listing"; exit 1; }
done
for file in TARVIK.RTS models/BEACON.MD2 models/BEACON.PCX; do
  [ -s "$work/build/tarvik-data/$file" ] || { echo "no $file"; exit 1; }
done
rm -rf "$work"
echo "data build: a failing tool fails it; the mended sources build the archive"
