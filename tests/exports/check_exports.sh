#!/usr/bin/env bash
# Checks that a library exports exactly the given names: every declared export
# is defined, and nothing else is visible.
# usage: check_exports.sh LIBRARY HEADER_OR_- [EXTRA_NAME...]
#   with a header: the declared names are the KELVOR_API functions in it.
set -euo pipefail
library="$1"; header="$2"; shift 2

expected=$(mktemp); actual=$(mktemp)
trap 'rm -f "$expected" "$actual"' EXIT
{
  if [[ "$header" != "-" ]]; then
    # Join declarations onto one line each, then take the name before "(".
    grep -v '^[[:space:]]*#' "$header" | tr '\n' ' ' | grep -oE 'KELVOR_API[^;(]*\(' | grep -oE '[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\($' \
      | sed -E 's/[[:space:]]*\($//'
  fi
  for name in "$@"; do echo "$name"; done
} | sort -u > "$expected"

nm -D --defined-only "$library" | awk '$2 != "A" && $3 !~ /^(__bss_start|_edata|_end|_init|_fini)$/ {print $3}' | sed 's/@.*//' | sort -u > "$actual"

if ! diff -u "$expected" "$actual"; then
  echo "exports of $(basename "$library") differ from the declarations (- missing, + unexpected)" >&2
  exit 1
fi
echo "$(basename "$library"): $(wc -l < "$actual") exports, as declared"
