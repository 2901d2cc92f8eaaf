#!/usr/bin/env bash
# Save world, judged from what the program writes and the frames it captures, over three runs of the demo world
# (its camera renamed, so that it does not drift and frames of different moments compare):
#   1. the inspector moves the planet (first in its list; its x typed into the position field) and Ctrl+S saves;
#   2. started from that world with --world, the inspector moves the first house and "Save world" saves again;
#   3. started from the second world, the program shows both actors where they were left and the picture that
#      was saved, and its own save gives every actor's position again.
# Every save goes into a new folder of saved_worlds/; no other file changes.
# Usage: saved_world.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"
executable=$1
source "$here/capture_session.sh"

# Places in the window the inspector's widgets have at the default font scale: the first two rows of the actor
# list (the planet and the first house), the "Save world" button below the list and the first (x) field of the
# selected actor's position.
first_row="60 64"
second_row="60 81"
save_button="45 173"
position_x="25 253"
# Where the two actors are moved to (their x; the planet stands at 0, the house at 5.77), and regions of the
# 800 x 600 frame, "x y width height": a patch of the planet's surface (another patch once it moved), the sky
# the house is moved into, the sky at the bottom right, and the 3D area clear of the inspector (left) and the
# statistics window.
planet_x=-2
house_x=12
planet_patch="270 360 40 40"
house_place="628 292 28 32"
sky="700 480 80 100"
scene="190 150 610 450"

folder=$(make_full_run_folder "$executable")
# The test's own files (frames, output, sums) are kept apart from the run folder it checks.
work=$(mktemp -d)
folders+=("$folder" "$work")
python3 -c "import sys; p = sys.argv[1]; t = open(p).read(); open(p, 'w').write(t.replace('camera1', 'still_camera'))" \
    "$folder/main_menu.xml"
# What the run folder holds besides the model and texture caches (which the program writes on its first
# import).
run_folder_sums() {
    (cd "$folder" && find . -path ./saved_worlds -prune -o -type f ! -name '*.assbin' ! -name '*.mips.dds' -print |
        sort | xargs md5sum)
}
run_folder_sums >"$work/shipped.md5"

# Presses and releases with pauses long enough for a frame to see each step (about one a second at worst).
click_at() {
    xdotool mousemove --window "$1" $2
    sleep 0.3
    xdotool mousedown 1
    sleep 1.2
    xdotool mouseup 1
    sleep 1
}

# Types the x of the selected actor's position: Ctrl+click makes the field a text field with its text
# selected, Return takes the new text. The GUI reads Ctrl as a frame starts, so it is held over frames on both
# sides of the click.
type_position_x() {
    local window=$1 x=$2
    xdotool mousemove --window "$window" $position_x
    sleep 0.3
    xdotool keydown ctrl
    sleep 1.5
    xdotool mousedown 1
    sleep 1.5
    xdotool mouseup 1
    sleep 2
    xdotool keyup ctrl
    sleep 0.5
    xdotool type --delay 200 -- "$x"
    xdotool key Return
    sleep 2
}

press_ctrl_s() {
    xdotool keydown ctrl
    sleep 1.5
    xdotool key s
    sleep 2
    xdotool keyup ctrl
}

# run <name> <capture times> <interaction> [--world FILE]: starts the program in the run folder, waits for
# its first frame, does the interaction (a function given the window) and waits for the program's "Saved the
# world to" line, then for the last frame, and ends the run with escape. Sets saved (the world file written)
# and pictures (the folder of the frames).
run() {
    local name=$1 times=$2 interaction=$3 window last
    shift 3
    pictures="$work/$name"
    last="$pictures/frame_${times##*,}.png"
    "$folder/skyvale" "$@" --capture-frames "$pictures" "$times" >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
    window=$(wait_for_window)
    wait_for_output "$pid" "$pictures/frame_${times%%,*}.png" 60 || fail "$name: the first frame was not written"
    if [ -n "$window" ]; then
        xdotool windowfocus --sync "$window"
        "$interaction" "$window"
    fi
    wait_for_output "$pid" "$work/$name.out" 10 "^Saved the world to " || fail "$name: no \"Saved the world to\" line"
    [ "$last" != "$pictures/frame_${times%%,*}.png" ] && [ -s "$last" ] &&
        fail "$name: the frame after the save was captured before it (frames too slow)"
    wait_for_output "$pid" "$last" 30 || fail "$name: the last frame was not written"
    [ -n "$window" ] && press_escape "$window"
    wait_for_exit "$pid" 20
    [ "$exit_code" = 0 ] || { fail "$name: exit code $exit_code"; cat "$work/$name.err"; }
    saved=$(sed -n 's/^Saved the world to //p' "$work/$name.out" | head -n 1)
    echo "$name: saved $saved"
    case "$saved" in
    "$folder"/saved_worlds/*/world.xml) ;;
    *) fail "$name: the world was not saved into the run folder's saved_worlds/ ($saved)" ;;
    esac
}

move_planet() {
    click_at "$1" "$first_row"
    type_position_x "$1" "$planet_x"
    press_ctrl_s
}

move_house() {
    click_at "$1" "$second_row"
    type_position_x "$1" "$house_x"
    click_at "$1" "$save_button"
}

save_at_once() {
    press_ctrl_s
}

# The positions of every actor of a saved world, one "name x y z" a line, by name.
positions() {
    python3 - "$1" <<'PY'
import os, sys, xml.etree.ElementTree as ET
world = sys.argv[1]
for placed in sorted(ET.parse(world).getroot().find("Actors"), key=lambda e: e.get("name", "")):
    actor = ET.parse(os.path.join(os.path.dirname(world), placed.get("resource"))).getroot()
    p = actor.find("TransformComponent/Position")
    print(placed.get("name"), p.get("x"), p.get("y"), p.get("z"))
PY
}

run first 2 move_planet
first_pictures=$pictures
first=$saved
run second 3,25 move_house --world "$first"
second_pictures=$pictures
second=$saved
run third 3 save_at_once --world "$second"
third_pictures=$pictures
third=$saved

run_folder_sums | diff "$work/shipped.md5" - || fail "files of the run folder changed"
[ "$(ls "$folder/saved_worlds" | wc -l)" = 3 ] || fail "not three folders in saved_worlds/: $(ls "$folder/saved_worlds")"

if [ -s "$first" ] && [ -s "$second" ] && [ -s "$third" ]; then
    positions "$first" >"$work/first.positions"
    positions "$second" >"$work/second.positions"
    positions "$third" >"$work/third.positions"
    echo "  $(wc -l <"$work/second.positions") actors saved"
    grep -q "^planet $planet_x 0 0$" "$work/first.positions" ||
        fail "the first save has the planet at $(grep ^planet "$work/first.positions")"
    grep -q "^planet $planet_x 0 0$" "$work/second.positions" ||
        fail "the second save has the planet at $(grep ^planet "$work/second.positions")"
    grep -q "^house_1 $house_x " "$work/second.positions" ||
        fail "the second save has the house at $(grep ^house_1 "$work/second.positions")"
    diff "$work/second.positions" "$work/third.positions" >"$work/positions.diff" ||
        { fail "the world saved again has other positions"; cat "$work/positions.diff"; }
fi

demo="$first_pictures/frame_2.png"
before="$second_pictures/frame_3.png"
after="$second_pictures/frame_25.png"
restarted="$third_pictures/frame_3.png"
if [ -s "$demo" ] && [ -s "$before" ] && [ -s "$after" ] && [ -s "$restarted" ]; then
    # Each picture decoded once: the numbers below, one a line.
    read -r -d '' moved kept sky_there house_there house_again whole sky_after sky_again < <(
        python3 - "$here" "$demo" "$before" "$after" "$restarted" "$planet_patch" "$house_place" "$scene" "$sky" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from png_region import read_png
demo, before, after, again = (read_png(path) for path in sys.argv[2:6])
planet, house, scene, sky = ([int(v) for v in r.split()] for r in sys.argv[6:10])
def pixels(picture, region):
    x, y, w, h = region
    width, height, channels, rows = picture
    return [row[px * channels + c] for row in rows[y:y + h] for px in range(x, x + w) for c in range(3)]
def difference(a, b, region):
    pa, pb = pixels(a, region), pixels(b, region)
    return sum(abs(u - v) for u, v in zip(pa, pb)) / len(pa)
def luminance(picture, region):
    p = pixels(picture, region)
    n = len(p) // 3
    return (0.2126 * sum(p[0::3]) + 0.7152 * sum(p[1::3]) + 0.0722 * sum(p[2::3])) / n
for value in (difference(demo, before, planet), difference(before, again, planet), luminance(before, house),
              luminance(after, house), luminance(again, house), difference(after, again, scene),
              luminance(after, sky), luminance(again, sky)):
    print(f"{value:.1f}")
PY
    )
    echo "  planet patch: moving the planet changed it by $moved, the saved world differs by $kept"
    greater "$moved" 20 || fail "moving the planet did not change its patch ($moved)"
    greater 3 "$kept" || fail "the saved world does not show the planet where it was left ($kept)"
    # The house's heading is drawn anew each run (the orientation relation): its place is judged by light, not
    # by pixels.
    echo "  where the house went: $sky_there before, $house_there after, $house_again in the saved world"
    greater "$house_there" "$(awk -v s="$sky_there" 'BEGIN { print s + 40 }')" || fail "the house did not move there"
    greater "$house_again" "$(awk -v s="$sky_there" -v h="$house_there" 'BEGIN { print (s + h) / 2 }')" ||
        fail "the saved world does not show the house where it was left"
    # The rest may differ where the other actors on the planet get new headings; the scene settings
    # (background, fog) and everything else are the same.
    echo "  the 3D area: the saved world against what was saved $whole; the sky $sky_after and $sky_again"
    greater 5 "$whole" || fail "the saved world's picture is not the one that was saved ($whole)"
    awk -v a="$sky_after" -v b="$sky_again" 'BEGIN { exit !(a - b < 1 && b - a < 1) }' ||
        fail "the saved world's background differs ($sky_again, not $sky_after)"
fi

rm -rf "${folders[@]}"
exit $((failures > 0))
