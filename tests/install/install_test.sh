#!/usr/bin/env bash
# Installs the project into a temporary prefix, then builds the host guide's
# minimal C host outside the tree twice, through pkg-config and through
# find_package(kelvor), and runs both headless on a small level.
# Arguments: BUILD_DIR SOURCE_DIR DATA_MAKER C_COMPILER
set -euo pipefail
build=$1 source=$2 maker=$3 cc=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" > "$work/install.log"
for f in include/kelvor.h lib/libkelvor.so lib/libprism.so lib/pkgconfig/kelvor.pc \
         lib/cmake/kelvor/kelvorConfig.cmake bin/kelvor-art bin/kelvor-sound bin/kelvor-map \
         share/doc/kelvor/host-guide.md; do
  [[ -e $prefix/$f ]] || { echo "not installed: $f"; exit 1; }
done

# The guide's code: its first C block and its first CMake block.
guide=$source/docs/host-guide.md
mkdir -p "$work/host"
awk '/^```c$/ {on = 1; next} /^```$/ {if (on) exit} on' "$guide" > "$work/host/walk.c"
awk '/^```cmake$/ {on = 1; next} /^```$/ {if (on) exit} on' "$guide" > "$work/host/CMakeLists.txt"
[[ -s $work/host/walk.c && -s $work/host/CMakeLists.txt ]] || { echo "no code found in $guide"; exit 1; }

# pkg-config
PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH
"$cc" -std=c11 -Wall -Wextra -Werror -o "$work/walk-pc" "$work/host/walk.c" \
  $(pkg-config --cflags --libs kelvor) -Wl,-rpath,"$prefix/lib"

# find_package
cmake -S "$work/host" -B "$work/host-build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_C_FLAGS="-Werror" > "$work/configure.log"
cmake --build "$work/host-build" > "$work/build.log"

mkdir -p "$work/game"
cd "$work/game"
"$maker"
for host in "$work/walk-pc" "$work/host-build/walk"; do
  echo "== $host"
  output=$(SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy KELVOR_MESSAGEBOX=stderr \
           KELVOR_CONFIG_HOME="$work/config" timeout 60 "$host" libprism.so 60)
  echo "$output"
  grep -q "^walked 60 steps" <<< "$output" || { echo "the host did not walk its steps"; exit 1; }
done
