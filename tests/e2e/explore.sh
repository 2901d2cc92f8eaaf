#!/usr/bin/env bash
# Exploring the demo world by keys, judged from pictures the program writes itself (the debug GUI on, as the demo
# ships): P pauses the world, so that two frames a second apart show the same world while the statistics window
# still changes; F12 writes the presented frame, the same picture of the paused world as the frame --capture-frames
# writes; C switches to the free camera, which W flies through the paused world, and C again back to "camera1"; P
# again sets the world moving; escape still ends the run.
# Usage: explore.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"
executable=$1
source "$here/capture_session.sh"

# Regions of the 800 x 600 frame, "x y width height": the 3D picture between the GUI's two windows, and the inside
# of the statistics window (top right).
scene="190 0 370 600"
statistics="570 30 220 100"

# The number of pixels that differ at all between two pictures in a region (ImageMagick's absolute error count).
changed_pixels() {
    local x y w h
    read -r x y w h <<<"$3"
    compare -metric AE -extract "${w}x${h}+${x}+${y}" "$1" "$2" null: 2>&1 |
        awk 'NR == 1 { if ($1 ~ /^[0-9.e+]+$/) print int($1); else print "unreadable" }'
}

# Waits up to $2 seconds for the file $1 while the program runs.
wait_for_file() {
    local waited=0
    while [ ! -s "$1" ] && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt $(($2 * 10)) ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    [ -s "$1" ]
}

# Presses F12 and prints the path of the picture once the program says it is written.
screenshot() {
    local before waited=0
    before=$(grep -c '^Screenshot: ' "$stdout_file")
    xdotool key F12
    while [ "$(grep -c '^Screenshot: ' "$stdout_file")" -le "$before" ] && kill -0 "$pid" 2>/dev/null &&
        [ "$waited" -lt 300 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    grep '^Screenshot: ' "$stdout_file" | tail -n 1 | sed 's/^Screenshot: //'
}

folder=$(make_full_run_folder "$executable")
folders+=("$folder")
frames="$folder/frames"
stdout_file="$folder/stdout.txt"
stderr_file="$folder/stderr.txt"
# 3 s: the world is on screen; 14 and 15 s: a second apart, within the pause.
"$folder/skyvale" --capture-frames "$frames" 3,14,15 >"$stdout_file" 2>"$stderr_file" &
pid=$!
window=$(wait_for_window)
if [ -z "$window" ] || ! wait_for_file "$frames/frame_3.png" 90; then
    fail "no window, or no frame at 3 s"
    cat "$stderr_file"
    kill "$pid" 2>/dev/null
    rm -rf "${folders[@]}"
    exit 1
fi
xdotool windowfocus --sync "$window"

xdotool key p
paused=$(screenshot)
echo "paused: $paused"
[ "$(dirname "$paused")" = "$folder/pictures" ] ||
    fail "the screenshot $paused is not in the pictures folder beside the executable"
wait_for_file "$frames/frame_15.png" 60 || fail "no frames at 14 and 15 s"

xdotool key c
xdotool keydown w
sleep 2
xdotool keyup w
flown=$(screenshot)
xdotool key c
back=$(screenshot)

xdotool key p
sleep 2
moving=$(screenshot)

press_escape "$window"
wait_for_exit "$pid" 20
echo "exit code $exit_code"
[ "$exit_code" = 0 ] || { fail "exit code $exit_code after escape, expected 0"; cat "$stderr_file"; }

if [ -s "$frames/frame_14.png" ] && [ -s "$frames/frame_15.png" ] && [ -s "$paused" ]; then
    still=$(changed_pixels "$frames/frame_14.png" "$frames/frame_15.png" "$scene")
    drawn=$(changed_pixels "$frames/frame_14.png" "$frames/frame_15.png" "$statistics")
    same=$(changed_pixels "$paused" "$frames/frame_14.png" "$scene")
    echo "  paused, 14 s against 15 s: $still pixels of the scene and $drawn of the statistics window changed;" \
        "F12 against 14 s: $same"
    [ "$still" = 0 ] || fail "the paused world moved between 14 and 15 s ($still pixels)"
    [ "$drawn" -gt 20 ] || fail "the statistics window did not change while paused ($drawn pixels): no new frames"
    [ "$same" = 0 ] || fail "the F12 picture of the paused world differs from the captured frame ($same pixels)"
fi
if [ -s "$flown" ] && [ -s "$back" ] && [ -s "$moving" ] && [ -s "$frames/frame_15.png" ]; then
    away=$(changed_pixels "$flown" "$frames/frame_15.png" "$scene")
    returned=$(changed_pixels "$back" "$frames/frame_15.png" "$scene")
    resumed=$(changed_pixels "$moving" "$back" "$scene")
    echo "  pixels of the scene changed: by the free camera after W $away, back on camera1 $returned, resumed $resumed"
    [ "$away" -gt 20000 ] || fail "the free camera flown by W did not change the picture ($away pixels)"
    [ "$returned" = 0 ] || fail "C again did not return to camera1 ($returned pixels)"
    [ "$resumed" -gt 200 ] || fail "P again did not set the world moving ($resumed pixels)"
else
    fail "the screenshots after the free camera were not all written"
fi

rm -rf "${folders[@]}"
exit $((failures > 0))
