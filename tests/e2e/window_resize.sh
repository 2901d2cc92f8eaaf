#!/usr/bin/env bash
# Resizing the window keeps the picture filling it: after `xdotool windowsize` the captured frames have the
# new size and show the scene as a window made at that size shows it (the planet at the same size, not
# stretched). Minimising the window stops the frames without ending the program, and restoring it brings
# them back. The resized run is made with the Vulkan validation layer on: it must report nothing and leave
# nothing alive. The processor time the program takes while minimised is measured and reported, not judged.
# Usage: window_resize.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"
executable=$1
source "$here/capture_session.sh"

# With the validation layer the world takes a while to load, so each step takes the first of these capture
# times that comes after it; all are well before the timed close at 34 s.
capture_times=1,6,10,14,18,22,26
background="5 8 20" # BackgroundColor 0.02 0.03 0.08 of the demo world
resized="640x360"

seconds_since_start() {
    awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'
}

# The first capture time at least a second after $1 seconds; empty when none is left.
capture_after() {
    echo "$capture_times" | tr , '\n' | awk -v t="$1" '$1 >= t + 1 { print; exit }'
}

# Waits up to $2 seconds for the file $1 while the program $pid runs; false when it did not come.
wait_for_file() {
    local file=$1 limit=$2 waited=0
    while [ ! -s "$file" ] && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt $((limit * 10)) ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    [ -s "$file" ]
}

# The processor time (user and system clock ticks) the program has taken so far: the whole process, and its
# main thread, which runs the message loop (the rest is mostly the GPU work the driver still has queued).
cpu_ticks() {
    awk '{ printf "%d ", $14 + $15 }' "/proc/$pid/stat" "/proc/$pid/task/$pid/stat"
}

# A copy of the run folder without the debug GUI, whose windows would stand in front of the scene; the
# window $1 x $2.
run_folder() {
    local folder
    folder=$(make_full_run_folder "$executable")
    sed -i -e 's|<DebugUI>1</DebugUI>|<DebugUI>0</DebugUI>|' -e "s|<Width>800</Width>|<Width>$1</Width>|" \
        -e "s|<Height>600</Height>|<Height>$2</Height>|" "$folder/application_options.xml"
    echo "$folder"
}

# Checks that picture $1 (named $2 in messages) is $resized and shows the planet as the window made at that
# size shows it in $reference: its bounding box within 8% in width and in height.
check_resized_picture() {
    local picture=$1 name=$2 size x y width height ref_width ref_height
    size=$(python3 "$here/png_region.py" --size "$picture")
    [ "$size" = "$resized" ] || { fail "$name is $size, expected $resized"; return; }
    [ -s "$reference" ] || return
    read -r x y width height <<<"$(python3 "$here/png_region.py" --shape "$picture" $background 20)"
    read -r x y ref_width ref_height <<<"$(python3 "$here/png_region.py" --shape "$reference" $background 20)"
    echo "  $name: planet ${width}x${height}; in a window made at $resized ${ref_width}x${ref_height}"
    awk -v a="$width" -v b="$ref_width" -v c="$height" -v d="$ref_height" \
        'BEGIN { exit !(a >= 0.92 * b && a <= 1.08 * b && c >= 0.92 * d && c <= 1.08 * d) }' ||
        fail "$name: the planet is ${width}x${height}, not ${ref_width}x${ref_height}: stretched, scaled or missing"
}

# The run that is resized, minimised and restored.
folder=$(run_folder 800 600)
folders+=("$folder")
pictures="$folder/pictures"
start=$(date +%s.%N)
SKYVALE_VK_VALIDATION=1 "$folder/skyvale" --capture-frames "$pictures" "$capture_times" 2>"$folder/stderr.txt" &
pid=$!
window=$(wait_for_window)
[ -n "$window" ] || fail "no window"
wait_for_file "$pictures/frame_1.png" 60 || fail "no first frame"

xdotool windowsize --sync "$window" 640 360
resized_at=$(seconds_since_start)
echo "window resized to $(window_size "$window") after $resized_at s"
resized_due=$(capture_after "$resized_at")
[ -n "$resized_due" ] && wait_for_file "$pictures/frame_$resized_due.png" 30 ||
    fail "no frame after the resize"

# Without a window manager under Xvfb, minimising is what a window manager does to an iconified window:
# unmapping it.
xdotool windowunmap --sync "$window"
minimised_at=$(seconds_since_start)
minimised_due=$(capture_after "$minimised_at")
echo "window minimised after $minimised_at s"
sleep 2
read -r process_before main_before <<<"$(cpu_ticks)"
sleep 3
read -r process_after main_after <<<"$(cpu_ticks)"
echo "processor time while minimised, over 3 s: $((process_after - process_before)) ticks of" \
    "$(getconf CLK_TCK) a second, $((main_after - main_before)) of them on the main thread"
kill -0 "$pid" 2>/dev/null || fail "the program ended while its window was minimised"
if [ -n "$minimised_due" ]; then
    # The frame due at that time comes only with the first frame drawn after it.
    while greater "$minimised_due.5" "$(seconds_since_start)"; do sleep 0.2; done
    [ -e "$pictures/frame_$minimised_due.png" ] &&
        fail "a frame was drawn at $minimised_due s while the window was minimised"
else
    echo "SKIP: minimised too late to see whether frames stopped"
fi
xdotool windowmap --sync "$window"
[ -z "$minimised_due" ] || wait_for_file "$pictures/frame_$minimised_due.png" 30 ||
    fail "no frame after the window was restored"
press_escape "$window"
wait_for_exit "$pid" 20
echo "exit code $exit_code after $(seconds_since_start) s"
[ "$exit_code" = 0 ] || fail "exit code $exit_code, expected 0"
if grep -E "vulkan (error|warning)|live objects at exit" "$folder/stderr.txt"; then
    fail "the run reported the validation messages or live objects above"
fi

# A window made at the resized size, for the picture the resized one must show.
folder=$(run_folder 640 360)
folders+=("$folder")
"$folder/skyvale" --capture-frames "$folder/pictures" 14 2>"$folder/stderr.txt" &
pid=$!
window=$(wait_for_window)
reference="$folder/pictures/frame_14.png"
wait_for_file "$reference" 60 || fail "made at $resized: no frame at 14 s"
[ -n "$window" ] && press_escape "$window"
wait_for_exit "$pid" 20
[ "$exit_code" = 0 ] || { fail "made at $resized: exit code $exit_code"; cat "$folder/stderr.txt"; }

# The pictures of the resized run: first at 800 x 600, then at the new size, before and after the minimise.
size=$(python3 "$here/png_region.py" --size "$pictures/frame_1.png" 2>/dev/null)
[ "$size" = 800x600 ] || fail "the first frame is ${size:-missing}, expected 800x600"
if [ -s "$pictures/frame_$resized_due.png" ]; then
    size=$(python3 "$here/png_region.py" --size "$pictures/frame_$resized_due.png")
    echo "  the frame at $resized_due s, after the resize: $size"
    [ "$size" = "$resized" ] || fail "the frame after the resize is $size, expected $resized"
    corner=$(region "$pictures/frame_$resized_due.png" "580 300 50 50")
    near "$corner" "$background" 3 || fail "the resized frame's corner $corner is not the world's background"
fi
# The world may still be loading at the first frame after the resize; the frame after the restore is late
# enough to show it.
last="$pictures/frame_${minimised_due:-$resized_due}.png"
[ -s "$last" ] && check_resized_picture "$last" "the frame at ${minimised_due:-$resized_due} s"

rm -rf "${folders[@]}"
exit $((failures > 0))
