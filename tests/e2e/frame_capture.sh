#!/usr/bin/env bash
# The program captures its own frames on request (--capture-frames), and the pictures show the world as
# the world file sets it: each variant of main_menu.xml below changes one thing, and regions of the frame
# captured 8 s into the run are compared with what that change must give. Escape then ends each run. The
# variants run at the same time, each on a virtual X server of its own.
# Usage: frame_capture.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"

executable=$1
source "$here/capture_session.sh"
# Late enough that the world's nodes have reached the scene, well before the timed close at 34 s.
capture_times=8
# The window is 800 x 600: a corner the demo world leaves empty, and the middle, where the planet is.
corner="700 520 90 70"
middle="360 260 80 80"

world_background="5 8 20" # BackgroundColor 0.02 0.03 0.08 of the demo world

start_variant demo "text"
start_variant red "text.replace('<BackgroundColor r=\"0.02\" g=\"0.03\" b=\"0.08\"/>', '<BackgroundColor r=\"0.9\" g=\"0.1\" b=\"0.1\"/>')"
start_variant oops "text.replace('<BackgroundColor r=\"0.02\" g=\"0.03\" b=\"0.08\"/>', '<BackgroundColor r=\"0.02\" g=\"oops\" b=\"0.08\"/>')"
start_variant no_camera "text.replace(text[text.index('<Camera>'):text.index('</Camera>') + len('</Camera>')], '')"

finish_variant demo "the demo world"
if [ -n "$picture" ]; then
    c=$(region "$picture" "$corner")
    m=$(region "$picture" "$middle")
    echo "  corner $c, middle $m"
    near "$c" "$world_background" 3 || fail "the demo world: corner $c is not the background $world_background"
    near "$m" "$world_background" 20 && fail "the demo world: the middle $m shows no planet"
fi

finish_variant red "a red background"
if [ -n "$picture" ]; then
    c=$(region "$picture" "$corner")
    m=$(region "$picture" "$middle")
    echo "  corner $c, middle $m"
    near "$c" "230 26 26" 3 || fail "a red background: corner $c is not red"
    near "$m" "230 26 26" 20 && fail "a red background: the middle $m shows no planet"
fi

finish_variant oops "a colour channel that is no number"
if [ -n "$picture" ]; then
    c=$(region "$picture" "$corner")
    echo "  corner $c"
    near "$c" "5 255 20" 3 || fail "a colour channel that is no number: corner $c, expected green at its default 1.0"
    grep -q 'BackgroundColor g="oops" is not a number' "$stderr_file" ||
        fail "a colour channel that is no number: no message naming the element and the value"
fi

finish_variant no_camera "no camera"
if [ -n "$picture" ]; then
    c=$(region "$picture" "$corner")
    m=$(region "$picture" "$middle")
    echo "  corner $c, middle $m"
    near "$c" "$world_background" 3 || fail "no camera: corner $c is not the background"
    near "$m" "$world_background" 3 || fail "no camera: the middle $m is not the background alone"
fi

rm -rf "${folders[@]}"
exit $((failures > 0))
