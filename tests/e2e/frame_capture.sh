#!/usr/bin/env bash
# The program captures its own frames on request (--capture-frames), and the pictures show the world as
# the world file sets it: each variant of main_menu.xml below changes one thing, and regions of the frame
# captured 8 s into the run are compared with what that change must give. Escape then ends each run.
# Usage: frame_capture.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"

executable=$1
failures=0
# Late enough that the world's nodes have reached the scene, well before the timed close at 34 s.
capture_time=8
# The window is 800 x 600: a corner the demo world leaves empty, and the middle, where the planet is.
corner="700 520 90 70"
middle="360 260 80 80"

fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

# Mean "r g b" of a region of a picture.
region() {
    python3 "$here/png_region.py" "$1" $2
}

# Whether two "r g b" triples are within $3 of each other in every channel.
near() {
    python3 -c 'import sys; a, b, t = sys.argv[1].split(), sys.argv[2].split(), int(sys.argv[3]); sys.exit(0 if all(abs(int(x) - int(y)) <= t for x, y in zip(a, b)) else 1)' "$1" "$2" "$3"
}

# Runs the program in a copy of the run folder whose main_menu.xml the python expression $2 (over the text
# `world`) changed, captures the frame, ends the run with escape; sets picture and stderr_file.
run_variant() {
    local name=$1 change=$2 folder pid window waited=0
    folder=$(make_full_run_folder "$executable")
    python3 -c "import sys; p = sys.argv[1]; world = open(p).read(); open(p, 'w').write($change)" "$folder/main_menu.xml"
    picture="$folder/pictures/frame_$capture_time.png"
    stderr_file="$folder/stderr.txt"
    "$folder/skyvale" --capture-frames "$folder/pictures" "$capture_time" 2>"$stderr_file" &
    pid=$!
    window=$(wait_for_window)
    while [ ! -s "$picture" ] && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 600 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    # The program gives the picture its name only once it is complete.
    [ -n "$window" ] && press_escape "$window"
    wait_for_exit "$pid" 20
    echo "$name: exit code $exit_code"
    [ "$exit_code" = 0 ] || { fail "$name: exit code $exit_code, expected 0"; cat "$stderr_file"; }
    if [ ! -s "$picture" ]; then
        fail "$name: no frame written at $capture_time s"
        picture=""
    fi
    folders+=("$folder")
}

folders=()
world_background="5 8 20" # BackgroundColor 0.02 0.03 0.08 of the demo world

run_variant "the demo world" "world"
if [ -n "$picture" ]; then
    c=$(region "$picture" "$corner")
    m=$(region "$picture" "$middle")
    echo "  corner $c, middle $m"
    near "$c" "$world_background" 3 || fail "the demo world: corner $c is not the background $world_background"
    near "$m" "$world_background" 20 && fail "the demo world: the middle $m shows no planet"
fi

run_variant "a red background" "world.replace('<BackgroundColor r=\"0.02\" g=\"0.03\" b=\"0.08\"/>', '<BackgroundColor r=\"0.9\" g=\"0.1\" b=\"0.1\"/>')"
if [ -n "$picture" ]; then
    c=$(region "$picture" "$corner")
    m=$(region "$picture" "$middle")
    echo "  corner $c, middle $m"
    near "$c" "230 26 26" 3 || fail "a red background: corner $c is not red"
    near "$m" "230 26 26" 20 && fail "a red background: the middle $m shows no planet"
fi

run_variant "a colour channel that is no number" "world.replace('<BackgroundColor r=\"0.02\" g=\"0.03\" b=\"0.08\"/>', '<BackgroundColor r=\"0.02\" g=\"oops\" b=\"0.08\"/>')"
if [ -n "$picture" ]; then
    c=$(region "$picture" "$corner")
    echo "  corner $c"
    near "$c" "5 255 20" 3 || fail "a colour channel that is no number: corner $c, expected green at its default 1.0"
    grep -q 'BackgroundColor g="oops" is not a number' "$stderr_file" ||
        fail "a colour channel that is no number: no message naming the element and the value"
fi

run_variant "no camera" "world.replace(world[world.index('<Camera>'):world.index('</Camera>') + len('</Camera>')], '')"
if [ -n "$picture" ]; then
    c=$(region "$picture" "$corner")
    m=$(region "$picture" "$middle")
    echo "  corner $c, middle $m"
    near "$c" "$world_background" 3 || fail "no camera: corner $c is not the background"
    near "$m" "$world_background" 3 || fail "no camera: the middle $m is not the background alone"
fi

rm -rf "${folders[@]}"
exit $((failures > 0))
