#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds (default 30), one
# after another, each on a fresh corpus that starts from its seeds, and prints
# one line per target: executions, executions a second (wall clock), CPU
# seconds and executions per CPU second, coverage, features, peak memory.
# Exits 1 when a target found something (the input is kept in
# BUILD/fuzz-findings/), 0 otherwise.
#   usage: fuzz/run.sh BUILD-DIR [SECONDS] [TARGET...]
set -uo pipefail
if [[ $# -lt 1 || $1 == --help ]]; then
  echo "usage: fuzz/run.sh BUILD-DIR [SECONDS] [TARGET...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=${2:-30}
shift $(( $# >= 2 ? 2 : 1 ))
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(archive art map script voc models sound image)

work="$build/fuzz-run"
findings="$build/fuzz-findings"
rm -rf "$work" "$build/fuzz-seeds"
mkdir -p "$work" "$findings"
"$build/bin/kelvor_fuzz_seeds" "$build/fuzz-seeds" || exit 2

status=0
printf '%-8s %10s %8s %8s %10s %7s %7s %8s %s\n' target runs "runs/s" cpu_s "runs/cpu_s" cov ft rss_mb result
for target in "${targets[@]}"; do
  corpus="$work/$target"
  mkdir -p "$corpus"
  log="$work/$target.log"
  # Silent sound output for the VOC target; no message boxes on a display.
  # The CPU time (user and system) goes beside the log: on a shared machine
  # the wall-clock rate says little about the target's own speed.
  TIMEFORMAT='%U %S'
  { time ALSOFT_DRIVERS=null KELVOR_MESSAGEBOX=stderr ASAN_OPTIONS=detect_leaks=1 \
    "$build/bin/kelvor_fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" "$corpus" "$build/fuzz-seeds/$target" \
    >"$log" 2>&1; } 2>"$work/$target.cpu"
  result=$?
  cpu=$(awk '{ printf "%.1f", $1 + $2 }' "$work/$target.cpu")
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$')
  rss=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$log" | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  verdict=clean
  if [[ $result -ne 0 ]]; then
    verdict="FOUND (exit $result, see $log)"
    status=1
  fi
  per_cpu=$(awk -v r="${runs:-0}" -v c="${cpu:-0}" 'BEGIN { if (c > 0) printf "%d", r / c; else print "?" }')
  printf '%-8s %10s %8s %8s %10s %7s %7s %8s %s\n' "$target" "${runs:-?}" "${speed:-?}" "${cpu:-?}" "$per_cpu" \
    "${cov:-?}" "${ft:-?}" "${rss:-?}" "$verdict"
done
exit $status
