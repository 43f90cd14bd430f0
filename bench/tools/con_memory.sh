#!/usr/bin/env bash
# Peak memory of kelvor-con on generated scripts of 10 and 100 MB: one of
# mixed commands (defines, quotes, actors, states, sounds, unknown words,
# comments; every table fills up early) and one of nothing but one-letter
# unknown words (a finding for every two bytes).
#   usage: bench/tools/con_memory.sh BUILD-DIR [WORK-DIR]
set -euo pipefail
if [[ $# -lt 1 || $1 == --help ]]; then
  echo "usage: bench/tools/con_memory.sh BUILD-DIR [WORK-DIR]" >&2
  exit 2
fi
con=$(cd "$1" && pwd)/bin/kelvor-con
work=${2:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"
python3 - <<'PY'
def mixed(path, size):
    with open(path, 'w') as out:
        n = i = 0
        while n < size:
            line = [
                "define NAME%d %d\n" % (i, i),
                "definequote %d Quote number %d\n" % (i % 200, i),
                "actor A%d 2 move 1 ifrnd 3 spawn 5 enda\n" % i,
                "state S%d quote 1 ends\n" % i,
                "definesound %d S%d.VOC 0 0 0 0 0\n" % (i % 500, i),
                "bogus%d word\n" % i,
                "// comment line %d\n" % i,
                "/* block %d */\n" % i,
            ][i % 8]
            out.write(line)
            n += len(line)
            i += 1

def words(path, size):
    line = "w " * 50 + "\n"
    with open(path, 'w') as out:
        out.write(line * (size // len(line)))

for mb in (10, 100):
    mixed("mixed%d.con" % mb, mb * 1000 * 1000)
    words("words%d.con" % mb, mb * 1000 * 1000)
PY
printf '%-14s %10s %12s %10s\n' script bytes peak_rss_kb wall_s
for script in mixed10 words10 mixed100 words100; do
  # The actor table fills up, and each further actor shows a message box:
  # they go to standard error, thrown away here with the listing.
  KELVOR_MESSAGEBOX=stderr /usr/bin/time -f '%M %e' -o time.txt "$con" compile "$script.con" >/dev/null 2>&1 || true
  # A non-zero exit status (findings) puts a line of its own first.
  read -r rss wall < <(tail -n 1 time.txt)
  printf '%-14s %10s %12s %10s\n' "$script" "$(stat -c %s "$script.con")" "$rss" "$wall"
done
