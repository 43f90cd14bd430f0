#!/usr/bin/env bash
# Times kelvor-map render on the crafted map of bench/README.md: 1,024 sectors
# that all claim one loop of 8,192 walls (a circle), about 300 KB and within
# the engine's limits. Prints the check's and the render's wall time, CPU
# time and peak memory.
#   usage: bench/tools/crafted_map_render.sh KELVOR-MAP [RUNS]
set -euo pipefail
tool=$1
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/shared.map" <<'PY'
import math, struct, sys
walls, sectors = 8192, 1024
out = struct.pack('<iiiihh', 7, 0, 0, 0, 0, 0)
out += struct.pack('<H', sectors)
for s in range(sectors):
    out += struct.pack('<hhii', 0, walls, 0, s * 256) + bytes(28)
out += struct.pack('<H', walls)
for i in range(walls):
    a = 2 * math.pi * i / walls
    out += struct.pack('<iihhh', round(65536 * math.cos(a)), round(65536 * math.sin(a)), (i + 1) % walls, -1, -1) + bytes(18)
out += struct.pack('<H', 0)
open(sys.argv[1], 'wb').write(out)
PY
ls -l "$work/shared.map" | awk '{ print "map: " $5 " bytes" }'
for i in $(seq "$runs"); do
  /usr/bin/time -f "check:  %e s wall, %U+%S s CPU, %M KB peak" "$tool" "$work/shared.map" >/dev/null || true
  /usr/bin/time -f "render: %e s wall, %U+%S s CPU, %M KB peak" timeout "${RENDER_TIMEOUT:-600}" "$tool" render "$work/shared.map" \
    --output "$work/plan.png" >/dev/null 2>"$work/err" || true
  grep -v "^kelvor-map" "$work/err" || true
done
