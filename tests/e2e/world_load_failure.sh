#!/usr/bin/env bash
# A main menu world that cannot be loaded (truncated, or missing) ends the program at once with exit
# code 1 and a message naming the file and the parser's reason, instead of running its 34 seconds
# with nothing to show and reporting success.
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

# $1 case name, $2 command that spoils main_menu.xml in the folder given as its argument,
# $3 the reason the message must give.
check_case() {
    local name=$1 spoil=$2 reason=$3 folder start elapsed
    folder=$(make_full_run_folder "$executable")
    "$spoil" "$folder"
    start=$(date +%s.%N)
    "$folder/skyvale" 2>"$folder/stderr.txt" &
    wait_for_exit $! 60
    elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
    echo "$name: exit code $exit_code after $elapsed s"
    [ "$exit_code" = 1 ] || fail "$name: exit code $exit_code, expected 1"
    if awk -v t="$elapsed" -v limit="$quick" 'BEGIN { exit !(t >= limit) }'; then
        fail "$name: ended after $elapsed s, expected under $quick s"
    fi
    if ! grep -q "Error: cannot load the world main_menu.xml: $reason" "$folder/stderr.txt"; then
        fail "$name: no message naming main_menu.xml and the reason \"$reason\""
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
exit $((failures > 0))
