#!/usr/bin/env bash
# The modding guide's first page ("## Your first mod"), run as written: every
# "$ " line of its code blocks in order, in one shell, from a folder where
# build/ is the build tree. The lines the guide shows after a command must
# come out of it, in that order (the guide may leave lines out). Two steps a
# person does by hand are stood in for: painting the wall tile (another of
# the game's tiles is copied over it) and editing in the editor's window (a
# scripted session puts a sprite in the room and saves). The game plays
# without a display, headless.
#
# usage: modding_guide_first_page.sh GUIDE.md BUILD-DIR WORK-DIR
set -u
guide=$(realpath "$1") build=$(realpath "$2") work=$3
fail() { echo "FAILED: $*"; exit 1; }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
ln -s "$build" build
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
cat > edit-session.txt <<'EOF'
wait 5
key f
move 470 360
key s
key ctrl+s
wait 5
quit
EOF

# The page as records: "$ command" lines and the output lines shown after them.
awk '/^## Your first mod$/ { page = 1; next }
     page && /^## / { exit }
     page && /^```/ { block = !block; next }
     page && block { print }' "$guide" > page.txt
[ "$(grep -c '^\$ ' page.txt)" -ge 4 ] || fail "the guide's first page has too few commands"

check() {  # the expected lines (file $1) come out of the command (file $2) in order
    local expected=$1 actual=$2 at=0 line n
    while IFS= read -r line; do
        n=$(tail -n +$((at + 1)) "$actual" | grep -n -x -F -m1 -- "$line" | cut -d: -f1)
        [ -n "$n" ] || { echo "expected: $line"; echo "--- it printed:"; cat "$actual"; return 1; }
        at=$((at + n))
    done < "$expected"
}

run() {  # runs one command of the page as written, with the hand steps around it
    local command=$1 expected=$2
    case "$command" in
    "kelvor-mod edit "*) export SDL_VIDEODRIVER=offscreen; command="$command -- --script edit-session.txt" ;;
    esac
    echo "\$ $command"
    eval "$command" > output.raw 2>&1
    local status=$?
    tr -d '\r' < output.raw > output.txt  # the game's log ends its lines in CR LF
    unset SDL_VIDEODRIVER
    [ $status -eq 0 ] || { cat output.txt; fail "exit status $status: $command"; }
    check "$expected" output.txt || fail "$command"
    case "$command" in
    "kelvor-mod new "*)
        cp mymod/TILES000.ART game-tiles.art
        kelvor-map mymod/MYLEVEL.MAP > level-before.txt
        cp mymod/source/tile0001.png mymod/source/tile0000.png ;;  # the painting
    esac
}

pending=
: > expected.txt
while IFS= read -r line; do
    if [ "${line#\$ }" != "$line" ]; then
        [ -z "$pending" ] || run "$pending" expected.txt
        pending=${line#\$ }
        : > expected.txt
    else
        printf '%s\n' "$line" >> expected.txt
    fi
done < page.txt
[ -z "$pending" ] || run "$pending" expected.txt

# What the steps made: the wall tile is new, the room has the sprite put in
# it, and the archive played holds the edited level.
cmp -s game-tiles.art mymod/TILES000.ART && fail "the import left the tiles as they were"
grep -qx 'sprites: 3' level-before.txt || fail "the starter level does not have 3 sprites"
kelvor-map mymod/MYLEVEL.MAP | grep -qx 'sprites: 4' || fail "the edit did not reach the level"
kelvor-grp extract mymod.grp -C packed MYLEVEL.MAP > /dev/null || fail "no level in mymod.grp"
cmp -s packed/MYLEVEL.MAP mymod/MYLEVEL.MAP || fail "mymod.grp holds another level than the edited one"
echo "the first page ran as written"
