#!/usr/bin/env bash
# Files written while the program runs with --watch, judged from frames it captures and from what it prints, in
# the demo world with its camera renamed (so that it does not drift and frames of different moments compare):
# the sun's actor file rewritten with a red light turns the planet's lit side red, and the planet's texture
# rewritten as a flat magenta picture turns the planet magenta; then a broken actor file and a broken texture
# leave the picture as it was, each with one line on stderr naming the file and the reason.
# Usage: reload_from_disk.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"
executable=$1
source "$here/capture_session.sh"

# Regions of the 800 x 600 frame, "x y width height": the planet's side facing the sun, and the middle of its
# disc.
redness() { echo "$1" | awk '{ print $1 - $3 }'; }
magenta() { echo "$1" | awk '{ print ($1 + $3) / 2 - $2 }'; }
sun_side="190 220 60 50"
disc="280 260 120 120"

folder=$(make_full_run_folder "$executable")
folders+=("$folder")
python3 -c "import sys; p = sys.argv[1]; t = open(p).read(); open(p, 'w').write(t.replace('camera1', 'still_camera'))" \
    "$folder/main_menu.xml"
pictures="$folder/pictures"
out="$folder/stdout.txt"
err="$folder/stderr.txt"

# A DDS file of a flat colour, the uncompressed 32-bit layout the reader takes.
write_flat_dds() {
    python3 - "$1" <<'PY'
import struct, sys
side = 64
header = struct.pack("<4s7I44x2I4s5I5I", b"DDS ", 124, 0x100F, side, side, side * 4, 0, 1,
                     32, 0x41, b"\0\0\0\0", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x1000, 0, 0, 0, 0)
open(sys.argv[1], "wb").write(header + bytes([230, 0, 230, 255]) * side * side)
PY
}

# A first start imports the models and writes their caches, so that the run below starts as every later one
# does; it ends with its first frame.
"$folder/skyvale" --capture-frames "$folder/warm" 0 >/dev/null 2>&1 &
pid=$!
window=$(wait_for_window)
wait_for_output "$pid" "$folder/warm/frame_0.png" 120 || fail "the first start drew no frame"
[ -n "$window" ] && press_escape "$window"
wait_for_exit "$pid" 20

# A frame once the world is drawn, one after the actor file and the texture are rewritten, one after the broken
# files; 7 s apart, time for a change to be loaded and drawn (its actors' nodes reach the scene one frame after
# they are made) at the slowest frame rates seen. The program saying a change was loaded after the next frame
# was captured fails the test, as the frame would not show it.
capture_times=5,12,19
"$folder/skyvale" --watch --capture-frames "$pictures" "$capture_times" >"$out" 2>"$err" &
pid=$!
window=$(wait_for_window)
wait_for_output "$pid" "$pictures/frame_5.png" 90 || fail "the first frame was not written"

python3 -c "import sys; p = sys.argv[1]; t = open(p).read(); open(p, 'w').write(t.replace('<Strength r=\"1.5\" g=\"1.42\" b=\"1.28\"/>', '<Strength r=\"2.5\" g=\"0.2\" b=\"0.1\"/>'))" \
    "$folder/data/actors/sun.xml"
write_flat_dds "$folder/data/textures/planet_diffuse.dds"
wait_for_output "$pid" "$out" 20 "Reloaded data/actors/sun.xml: 1 actor made again" || fail "the sun's actor file was not loaded again"
wait_for_output "$pid" "$out" 20 "Reloaded data/textures/planet_diffuse.dds: 1 texture with the new picture" ||
    fail "the planet's texture was not loaded again"
[ -s "$pictures/frame_12.png" ] && fail "the frame after the changes was captured before they were loaded"
wait_for_output "$pid" "$pictures/frame_12.png" 30 || fail "the frame after the changes was not written"

printf '<Actor><LightComponent>' >"$folder/data/actors/sun.xml"
printf 'DDS not a picture' >"$folder/data/textures/planet_diffuse.dds"
wait_for_output "$pid" "$err" 20 "planet_diffuse.dds failed" || fail "the broken texture was not reported"
wait_for_output "$pid" "$pictures/frame_19.png" 30 || fail "the frame after the broken files was not written"

[ -n "$window" ] && press_escape "$window"
wait_for_exit "$pid" 20
echo "exit code $exit_code"
[ "$exit_code" = 0 ] || fail "exit code $exit_code, expected 0"
echo "stdout:"
cat "$out"
echo "stderr:"
cat "$err"

if [ -s "$pictures/frame_19.png" ]; then
    # Each picture decoded once: "r g b" of the sun side and of the disc in each of the three, one a line.
    mapfile -t means < <(python3 - "$here" "$sun_side" "$disc" "$pictures"/frame_{5,12,19}.png <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from png_region import read_png
regions = [[int(v) for v in r.split()] for r in sys.argv[2:4]]
for path in sys.argv[4:]:
    width, height, channels, rows = read_png(path)
    for x, y, w, h in regions:
        sums = [0, 0, 0]
        for row in rows[y:y + h]:
            for px in range(x, x + w):
                for c in range(3):
                    sums[c] += row[px * channels + c]
        print(" ".join(str(round(s / (w * h))) for s in sums))
PY
    )
    sun_first=${means[0]} disc_first=${means[1]} sun_changed=${means[2]} disc_changed=${means[3]}
    sun_broken=${means[4]} disc_broken=${means[5]}
    echo "  sun side $sun_first at first, $sun_changed with the red sun, $sun_broken after the broken files"
    echo "  disc $disc_first at first, $disc_changed with the new texture, $disc_broken after the broken files"
    greater "$(luminance "$sun_first")" 40 || fail "the first frame does not show the world ($sun_first)"
    greater "$(redness "$sun_changed")" "$(awk -v r="$(redness "$sun_first")" 'BEGIN { print r + 25 }')" ||
        fail "the sun's new colour did not show: the sun side went from $sun_first to $sun_changed"
    greater "$(magenta "$disc_changed")" "$(awk -v m="$(magenta "$disc_first")" 'BEGIN { print m + 25 }')" ||
        fail "the planet's new texture did not show: the disc went from $disc_first to $disc_changed"
    near "$disc_broken" "$disc_changed" 3 || fail "the broken files changed the disc from $disc_changed to $disc_broken"
    near "$sun_broken" "$sun_changed" 3 || fail "the broken files changed the sun side from $sun_changed to $sun_broken"
fi

# One line for each broken file, and nothing else but the note that the music is off.
for file in data/actors/sun.xml data/textures/planet_diffuse.dds; do
    lines=$(grep -c "^Reload of $file failed: .*; what was loaded before stays in use$" "$err")
    [ "$lines" = 1 ] || fail "$lines lines on stderr for the broken $file, expected one"
done
others=$(grep -v -c -e "^Reload of " -e "^Music is off" "$err")
[ "$others" = 0 ] || fail "$others other lines on stderr"
grep -q "^Reload of data/actors/sun.xml failed: Start-end tags mismatch" "$err" ||
    fail "the broken actor file's line does not give the parser's reason"

rm -rf "${folders[@]}"
exit $((failures > 0))
