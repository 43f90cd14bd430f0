#!/usr/bin/env bash
# The window layer's functions stay short: prints the longest function of the
# C++ files in a folder (lines from its opening brace to its closing one, both
# counted; functions open with "{" alone at the start of a line, as all of
# this project's do) and fails, naming each, when any has LIMIT lines or more.
# usage: longest_function.sh LIMIT FOLDER
set -euo pipefail
limit=$1
folder=$2
awk -v limit="$limit" '
    FNR == 1 { previous = "" }
    $0 == "{" { start = FNR; name = previous; }
    $0 == "}" && start {
        length_ = FNR - start + 1
        if (length_ > longest) { longest = length_; where = FILENAME ":" start; what = name }
        if (length_ >= limit) { printf "%d lines: %s:%d (%s)\n", length_, FILENAME, start, name; over = 1 }
        start = 0
    }
    { previous = $0 }
    END {
        printf "longest function: %d lines, %s (%s)\n", longest, where, what
        if (over) { printf "functions of %d lines or more: make them shorter\n", limit; exit 1 }
    }
' "$folder"/*.cpp "$folder"/*.h
