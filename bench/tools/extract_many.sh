#!/usr/bin/env bash
# Times kelvor-grp extract of an archive of many small entries (default
# 60,000 of 100 to 1,100 bytes) into a fresh folder beside the archive.
#   usage: bench/tools/extract_many.sh KELVOR-GRP WORK-FOLDER [ENTRIES]
set -euo pipefail
tool=$1
work=$2
count=${3:-60000}
rm -rf "$work" && mkdir -p "$work"
python3 - "$work/many.grp" "$count" <<'PY'
import struct, sys
n = int(sys.argv[2])
sizes = [100 + (i * 37) % 1000 for i in range(n)]
with open(sys.argv[1], 'wb') as f:
    f.write(b'KVGRPBENCH00' + struct.pack('<I', n))
    for i in range(n):
        f.write(('E%05d.DAT' % i).encode().ljust(12, b'\0') + struct.pack('<I', sizes[i]))
    for i in range(n):
        f.write(bytes([i % 256]) * sizes[i])
PY
ls -l "$work/many.grp" | awk '{ print "archive: " $5 " bytes" }'
/usr/bin/time -f "extract: %e s wall, %U+%S s CPU, %M KB peak" timeout "${EXTRACT_TIMEOUT:-600}" "$tool" extract \
  "$work/many.grp" -C "$work/out" >/dev/null || true
echo "files: $(find "$work/out" -type f | wc -l)"
rm -rf "$work"
