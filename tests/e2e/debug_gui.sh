#!/usr/bin/env bash
# The debug GUI on the demo world, judged from captured frames of three runs: with the demo's settings (DebugUI
# on) the actor inspector and the frame statistics window are drawn over the scene; typing a name into the
# inspector's filter, clicking the one actor left in its list and dragging that actor's position field moves the
# actor on screen; with DebugUI off no GUI pixel appears.
# Usage: debug_gui.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"
executable=$1
source "$here/capture_session.sh"
# Before the interaction, and after it with room to spare at the slowest frame rates seen (about 1 fps).
capture_times=6,28

# Regions of the 800 x 600 frame, "x y width height": the inspector's title bar and filter field (top left, above
# the satellite), inside the statistics window (top right), the moon, and the middle of the planet.
actor_list="5 2 175 42"
statistics="570 10 220 130"
moon="640 160 70 60"
middle="360 260 80 80"
world_background="5 8 20"

# Places in the window the inspector's widgets have at the default font scale: the filter field, the first row
# of the actor list, and the first (x) field of the selected actor's position.
filter_field="60 36"
first_row="60 64"
position_x="25 253"

# Presses and releases with pauses long enough for a frame to see each step.
click_at() {
    xdotool mousemove --window "$1" $2
    sleep 0.3
    xdotool mousedown 1
    sleep 1.2
    xdotool mouseup 1
    sleep 1
}

# In the inspector: filter the list down to the moon, select it and drag its position x to the right.
move_the_moon() {
    local window=$1 x y step
    xdotool windowfocus --sync "$window"
    click_at "$window" "$filter_field"
    xdotool type --delay 200 moon
    sleep 2
    click_at "$window" "$first_row"
    read -r x y <<<"$position_x"
    xdotool mousemove --window "$window" "$x" "$y"
    sleep 1
    xdotool mousedown 1
    sleep 1.2
    for step in 1 2 3; do
        xdotool mousemove --window "$window" $((x + step * 80)) "$y"
        sleep 1
    done
    xdotool mouseup 1
}

# run_gui_variant <name> <settings change> <interact: yes|no>: like run_variant, with the change applied to
# application_options.xml and, when asked, the interaction above once the first frame is written.
run_gui_variant() {
    local name=$1 change=$2 interact=$3 folder pid window waited=0 first last
    folder=$(make_full_run_folder "$executable")
    python3 -c "import sys; p = sys.argv[1]; text = open(p).read(); open(p, 'w').write($change)" \
        "$folder/application_options.xml"
    pictures="$folder/pictures"
    first="$pictures/frame_${capture_times%%,*}.png"
    last="$pictures/frame_${capture_times##*,}.png"
    stderr_file="$folder/stderr.txt"
    started=$SECONDS
    "$folder/skyvale" --capture-frames "$pictures" "$capture_times" 2>"$stderr_file" &
    pid=$!
    window=$(wait_for_window)
    while [ ! -s "$first" ] && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 600 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if [ -n "$window" ] && [ "$interact" = yes ] && [ -s "$first" ]; then
        move_the_moon "$window"
        echo "$name: interaction done at $((SECONDS - started)) s"
        [ -s "$last" ] && fail "$name: the last frame was captured before the drag ended (frames too slow)"
    fi
    while [ ! -s "$last" ] && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 900 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    echo "$name: last frame at $((SECONDS - started)) s"
    [ -n "$window" ] && press_escape "$window"
    wait_for_exit "$pid" 20
    echo "$name: exit code $exit_code"
    [ "$exit_code" = 0 ] || { fail "$name: exit code $exit_code, expected 0"; cat "$stderr_file"; }
    before="$first"
    after="$last"
    if [ ! -s "$first" ] || [ ! -s "$last" ]; then
        fail "$name: frames at $capture_times s were not all written"
        before=""
        after=""
    fi
    folders+=("$folder")
}

run_gui_variant "the demo's settings" "text" no
shown_before=$before
shown=$after
run_gui_variant "DebugUI off" "text.replace('<DebugUI>1</DebugUI>', '<DebugUI>0</DebugUI>')" no
hidden=$after
run_gui_variant "moving the moon in the inspector" "text" yes
moved_before=$before
moved=$after

if [ -n "$shown" ] && [ -n "$hidden" ]; then
    for place in actor_list statistics; do
        region_of=${!place}
        with=$(difference "$shown" "$hidden" "$region_of")
        without=$(region "$hidden" "$region_of")
        echo "  $place: difference with and without the GUI $with, without it $without"
        greater "$with" 8 || fail "the GUI's $place window is not drawn over the scene ($with)"
        near "$without" "$world_background" 3 || fail "DebugUI off: $place shows $without, not the background"
    done
fi

if [ -n "$shown_before" ] && [ -n "$moved_before" ] && [ -n "$shown" ] && [ -n "$moved" ]; then
    moon_at_first=$(luminance "$(region "$moved_before" "$moon")")
    moon_untouched=$(luminance "$(region "$shown" "$moon")")
    moon_moved=$(luminance "$(region "$moved" "$moon")")
    echo "  moon before the drag $moon_at_first, untouched $moon_untouched, after the drag $moon_moved"
    greater "$moon_at_first" 40 || fail "the moon is not at its place before the drag ($moon_at_first)"
    greater "$moon_untouched" 40 || fail "the moon is not at its place without the drag ($moon_untouched)"
    greater "$(awk -v u="$moon_untouched" 'BEGIN { print u / 2 }')" "$moon_moved" ||
        fail "the moon did not leave its place ($moon_moved against $moon_untouched): the typed filter, the click or the drag did not reach the inspector"
    planet=$(luminance "$(region "$shown" "$middle")")
    planet_moved=$(luminance "$(region "$moved" "$middle")")
    echo "  middle of the planet untouched $planet, after the drag $planet_moved"
    greater "$planet_moved" "$(awk -v p="$planet" 'BEGIN { print p * 0.7 }')" &&
        greater "$(awk -v p="$planet" 'BEGIN { print p * 1.3 }')" "$planet_moved" ||
        fail "the planet changed ($planet_moved against $planet): the drag moved another actor"
fi

rm -rf "${folders[@]}"
exit $((failures > 0))
