#!/usr/bin/env bash
# Started from another folder, the program reads the settings file beside its executable, opens its
# window at the size the settings give (unusable sizes fall back to 800 x 600), and ends with exit
# code 0 when escape is pressed. Without the music file it runs in silence.
# Usage: settings_and_escape.sh <skyvale executable>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"

executable=$1
failures=0

check_case() {
    local name=$1 width=$2 height=$3 expected=$4
    local settings="<PlayerOptions><Graphics><Width>$width</Width><Height>$height</Height></Graphics></PlayerOptions>"
    local folder elsewhere pid window size code
    folder=$(make_run_folder "$executable" "$settings")
    elsewhere=$(mktemp -d)
    (cd "$elsewhere" && exec "$folder/skyvale" 2>"$folder/stderr.txt") &
    pid=$!
    window=$(wait_for_window)
    if [ -z "$window" ]; then
        echo "FAIL $name: no window appeared"
        failures=$((failures + 1))
        kill "$pid" 2>/dev/null
        return
    fi
    size=$(window_size "$window")
    press_escape "$window"
    wait_for_exit "$pid" 10
    code=$exit_code
    if [ "$size" != "$expected" ]; then
        echo "FAIL $name: window is $size, expected $expected"
        failures=$((failures + 1))
    fi
    if [ "$code" != 0 ]; then
        echo "FAIL $name: exit code $code after escape, expected 0"
        cat "$folder/stderr.txt"
        failures=$((failures + 1))
    fi
    echo "$name: window $size, exit code $code"
    rm -rf "$folder" "$elsewhere"
}

check_case "settings beside the executable" 640 360 640x360
check_case "zero and negative sizes" 0 -5 800x600
check_case "size beyond a swap chain" 100000 0x7fffffff 800x600
exit $((failures > 0))
