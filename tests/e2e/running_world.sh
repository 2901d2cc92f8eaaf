#!/usr/bin/env bash
# The running world (--running), one whole run under the Vulkan validation layer: the frames at 3 and 8 seconds
# differ where the drones arrive and agree where nothing moves; at the end, the program's own report
# (--print-actors) has every drone at rest against the satellite and every falling rock asleep on the planet's
# surface; the run ends by itself at 34 s with exit code 0 and nothing from the layer.
# Usage: running_world.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"
executable=$1
source "$here/capture_session.sh"

# A 400 x 300 window without the debug GUI: the picture shows all it must, with a quarter of the pixels to draw,
# and the falling rocks need frames to come to rest on a loaded machine (the particle system steps at most 16 ms
# a frame). Regions of that frame, "x y width height": the last stretch of the drones' ways to the satellite and
# the satellite, where they are at 8 s (at rest, or still coming on a slow machine) and not yet at 3 s; and the
# moon, which nothing passes. Drawing is deterministic: a region where nothing moves differs by 0.
arrival="135 78 95 72"
still="376 100 24 36"

folder=$(make_full_run_folder "$executable")
trap 'rm -rf "$folder"' EXIT
sed -i 's|<Width>[0-9]*</Width>|<Width>400</Width>|; s|<Height>[0-9]*</Height>|<Height>300</Height>|;
        s|<DebugUI>[0-9]*</DebugUI>|<DebugUI>0</DebugUI>|' "$folder/application_options.xml"
start=$(date +%s.%N)
SKYVALE_VK_VALIDATION=1 "$folder/skyvale" --running --capture-frames "$folder/frames" 3,8 --print-actors \
    >"$folder/actors.txt" 2>"$folder/stderr.txt" &
pid=$!
wait_for_exit "$pid" 90
code=$exit_code
elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
echo "exit code $code after $elapsed s"
cat "$folder/stderr.txt"
[ "$code" = 0 ] || fail "exit code $code, expected 0"
# Validation makes every frame dearer, so the last one may end a little after the timed close.
if awk -v t="$elapsed" 'BEGIN { exit !(t < 34 || t > 60) }'; then
    fail "ended after $elapsed s, expected between 34 and 60"
fi
grep -q '^d3d12vk: ' "$folder/stderr.txt" && fail "the layer reported problems (lines above)"

frames=$folder/frames
if [ -s "$frames/frame_3.png" ] && [ -s "$frames/frame_8.png" ]; then
    moved=$(difference "$frames/frame_3.png" "$frames/frame_8.png" "$arrival")
    kept=$(difference "$frames/frame_3.png" "$frames/frame_8.png" "$still")
    echo "3 s against 8 s: $moved beside the satellite, $kept on the moon"
    greater "$moved" 1 || fail "the frames are the same beside the satellite ($moved): no drone came"
    greater 0.5 "$kept" || fail "the frames differ on the moon ($kept), where nothing moves"
else
    fail "the frames at 3 and 8 s were not written"
fi

python3 "$here/running_world_ends.py" "$folder" "$folder/actors.txt" ||
    fail "the particles did not end where they should (lines above)"
exit $((failures > 0))
