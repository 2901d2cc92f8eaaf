#!/usr/bin/env bash
# The debug GUI on the demo world, judged from captured frames of three runs: with the demo's settings (DebugUI
# on) the actor inspector and the frame statistics window are drawn over the scene; typing a name into the
# inspector's filter, clicking the one actor left in its list and dragging that actor's position field moves the
# actor on screen; with DebugUI off no GUI pixel appears.
# Usage: debug_gui.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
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

# Each run on a virtual X server of its own; the settings change goes to application_options.xml. The two runs
# left alone go at the same time; the one driven by sent input has the machine to itself, so that each of its
# steps gets frames.
start_variant shown "text" application_options.xml
start_variant hidden "text.replace('<DebugUI>1</DebugUI>', '<DebugUI>0</DebugUI>')" application_options.xml
wait_for_variants
start_variant moved "text" application_options.xml move_the_moon

finish_variant shown "the demo's settings"
shown_before=$picture
shown=$last
finish_variant hidden "DebugUI off"
hidden=$last
finish_variant moved "moving the moon in the inspector"
moved_before=$picture
moved=$last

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
