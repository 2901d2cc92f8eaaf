#!/usr/bin/env bash
# A main menu world that cannot be loaded (truncated, or missing) ends the program at once with exit
# code 1 and a message naming the file and the parser's reason, instead of running its 34 seconds
# with nothing to show and reporting success; so does a world file named with --world, and --world without
# a file is refused with exit code 2 before anything starts.
# Usage: world_load_failure.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"

executable=$1
failures=0
# Well before the timed close at 34 s; a program that hangs is killed after 60 s and fails.
quick=20

fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

# $1 case name, $2 command that spoils main_menu.xml in the folder given as its argument, $3 the reason the
# message must give; $4, when given, the world file to start from instead (relative to the run folder), which
# the message then names as an absolute path.
check_case() {
    local name=$1 spoil=$2 reason=$3 world=${4:-} folder start elapsed named
    folder=$(make_full_run_folder "$executable")
    "$spoil" "$folder"
    start=$(date +%s.%N)
    if [ -n "$world" ]; then
        (cd "$folder" && exec ./skyvale --world "$world") 2>"$folder/stderr.txt" &
        named="$folder/$world"
    else
        "$folder/skyvale" 2>"$folder/stderr.txt" &
        named=main_menu.xml
    fi
    wait_for_exit $! 60
    elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
    echo "$name: exit code $exit_code after $elapsed s"
    [ "$exit_code" = 1 ] || fail "$name: exit code $exit_code, expected 1"
    if awk -v t="$elapsed" -v limit="$quick" 'BEGIN { exit !(t >= limit) }'; then
        fail "$name: ended after $elapsed s, expected under $quick s"
    fi
    if ! grep -qF "Error: cannot load the world $named: " "$folder/stderr.txt" ||
        ! grep -q "Error: cannot load the world .*: $reason" "$folder/stderr.txt"; then
        fail "$name: no message naming $named and the reason \"$reason\""
        cat "$folder/stderr.txt"
    fi
    rm -rf "$folder"
}

# Cut in the middle, after a whole tag: the elements still open are never closed.
truncate_world() {
    local size half
    size=$(stat -c %s "$1/main_menu.xml")
    half=$(head -c $((size / 2)) "$1/main_menu.xml")
    printf '%s>' "${half%>*}" >"$1/main_menu.xml"
}

remove_world() {
    rm "$1/main_menu.xml"
}

check_case "truncated main_menu.xml" truncate_world "Start-end tags mismatch at offset [0-9]"
check_case "missing main_menu.xml" remove_world "File was not found"

# A world file of one's own: cut short, missing, or a folder.
truncate_own_world() {
    cp "$1/main_menu.xml" "$1/own.xml"
    local size
    size=$(stat -c %s "$1/own.xml")
    head -c $((size / 2)) "$1/main_menu.xml" >"$1/own.xml"
}
make_world_folder() {
    mkdir "$1/folder.xml"
}
check_case "--world cut short" truncate_own_world "Start-end tags mismatch at offset [0-9]\|Error parsing" own.xml
check_case "--world missing" true "File was not found" missing.xml
check_case "--world naming a folder" make_world_folder "it is a folder, not a file" folder.xml

# Misuse is refused before anything starts.
folder=$(make_run_folder "$executable" "<Options/>")
"$folder/skyvale" --world 2>"$folder/stderr.txt" >/dev/null &
wait_for_exit $! 20
echo "--world without a file: exit code $exit_code"
[ "$exit_code" = 2 ] || fail "--world without a file: exit code $exit_code, expected 2"
grep -q "skyvale: --world needs a world file" "$folder/stderr.txt" || fail "--world without a file: no message"
rm -rf "$folder"
exit $((failures > 0))
