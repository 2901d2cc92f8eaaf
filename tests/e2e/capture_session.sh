# Helpers for the end-to-end tests that look at the frames the program captures: sourced after
# xvfb_session.sh by a script that sets `here` and `executable`, not run.
failures=0
folders=()
# Comma-separated seconds after start at which each run captures its frames.
capture_times=8

fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

# Mean "r g b" of a region "x y width height" of a picture.
region() {
    python3 "$here/png_region.py" "$1" $2
}

# Mean absolute difference (0-255, over r, g and b) between two pictures in a region "x y width height".
difference() {
    python3 "$here/png_region.py" --difference "$1" "$2" $3
}

# Whether two "r g b" triples are within $3 of each other in every channel.
near() {
    python3 -c 'import sys; a, b, t = sys.argv[1].split(), sys.argv[2].split(), int(sys.argv[3]); sys.exit(0 if all(abs(int(x) - int(y)) <= t for x, y in zip(a, b)) else 1)' "$1" "$2" "$3"
}

# Whether the number $1 exceeds the number $2.
greater() {
    awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'
}

# Luminance of an "r g b" triple.
luminance() {
    echo "$1" | awk '{ printf "%.1f", 0.2126 * $1 + 0.7152 * $2 + 0.0722 * $3 }'
}

# run_variant <name> <change> [file]: runs the program in a copy of the run folder in which the python
# expression <change> over the file's text `text` rewrote <file> (main_menu.xml unless given), captures
# the frames at $capture_times, then ends the run with escape. Sets pictures (the folder of the frames,
# frame_<t>.png), picture (the frame of the first time, empty when it was not written) and stderr_file.
run_variant() {
    local name=$1 change=$2 file=${3:-main_menu.xml} folder pid window waited=0 last
    folder=$(make_full_run_folder "$executable")
    python3 -c "import sys; p = sys.argv[1]; text = open(p).read(); open(p, 'w').write($change)" "$folder/$file"
    pictures="$folder/pictures"
    picture="$pictures/frame_${capture_times%%,*}.png"
    last="$pictures/frame_${capture_times##*,}.png"
    stderr_file="$folder/stderr.txt"
    "$folder/skyvale" --capture-frames "$pictures" "$capture_times" 2>"$stderr_file" &
    pid=$!
    window=$(wait_for_window)
    # The program gives a picture its name only once it is complete.
    while [ ! -s "$last" ] && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 900 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    [ -n "$window" ] && press_escape "$window"
    wait_for_exit "$pid" 20
    echo "$name: exit code $exit_code"
    [ "$exit_code" = 0 ] || { fail "$name: exit code $exit_code, expected 0"; cat "$stderr_file"; }
    if [ ! -s "$picture" ] || [ ! -s "$last" ]; then
        fail "$name: frames at $capture_times s were not all written"
        picture=""
    fi
    folders+=("$folder")
}
