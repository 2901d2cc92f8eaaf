# Helpers for the end-to-end tests that look at the frames the program captures: sourced after
# xvfb_session.sh by a script that sets `here` and `executable`, not run.
failures=0
folders=()
# Comma-separated seconds after start at which each run captures its frames.
capture_times=8
# Runs of the program at once. Each has a virtual X server of its own; the checks go by the clock (frames at
# given times), so concurrent runs draw fewer frames but the same pictures.
variants_at_once=3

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

# The run of one variant, in the background: its own X server, the program capturing its frames at
# $capture_times, the interaction $2 (a function given the window, or -) once the first frame is written, then
# escape once the last is. Leaves the exit code in the folder's exit_code.txt.
variant_run() {
    local folder=$1 interact=$2 pictures=$1/pictures pid window waited=0 first last started=$SECONDS
    first="$pictures/frame_${capture_times%%,*}.png"
    last="$pictures/frame_${capture_times##*,}.png"
    start_own_display
    "$folder/skyvale" --capture-frames "$pictures" "$capture_times" 2>"$folder/stderr.txt" &
    pid=$!
    window=$(wait_for_window)
    # The program gives a picture its name only once it is complete.
    if [ "$interact" != - ]; then
        while [ ! -s "$first" ] && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 600 ]; do
            sleep 0.1
            waited=$((waited + 1))
        done
        if [ -n "$window" ] && [ -s "$first" ]; then
            "$interact" "$window"
            echo "interaction done at $((SECONDS - started)) s"
            [ -s "$last" ] && echo "the last frame was captured before the interaction ended" >"$folder/too_slow.txt"
        fi
    fi
    while [ ! -s "$last" ] && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 900 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    echo "last frame at $((SECONDS - started)) s"
    [ -n "$window" ] && press_escape "$window"
    wait_for_exit "$pid" 20
    echo "$exit_code" >"$folder/exit_code.txt"
    stop_own_display
}

# start_variant <id> <change> [file] [interaction]: starts the program in a copy of the run folder in which the
# python expression <change> over the file's text `text` rewrote <file> (main_menu.xml unless given), with the
# interaction function of variant_run (none unless given); at most $variants_at_once runs at a time.
declare -A variant_folders variant_jobs
start_variant() {
    local id=$1 change=$2 file=${3:-main_menu.xml} interact=${4:--} folder
    folder=$(make_full_run_folder "$executable")
    python3 -c "import sys; p = sys.argv[1]; text = open(p).read(); open(p, 'w').write($change)" "$folder/$file"
    while [ "$(jobs -rp | wc -l)" -ge "$variants_at_once" ]; do
        wait -n
    done
    variant_run "$folder" "$interact" >"$folder/run.txt" 2>&1 &
    variant_folders[$id]=$folder
    variant_jobs[$id]=$!
    folders+=("$folder")
}

# Waits until no variant runs: for a run that needs the machine to itself (one driven by sent input, whose
# steps each need a frame).
wait_for_variants() {
    wait
}

# finish_variant <id> <name>: waits for the variant's run and reports it under <name>. Sets pictures (the
# folder of the frames, frame_<t>.png), picture (the frame of the first time) and last (of the last time), both
# empty unless every frame was written, and stderr_file.
finish_variant() {
    local id=$1 name=$2 folder=${variant_folders[$1]} code
    # A job already reaped by wait_for_variants or wait -n is no longer a child: nothing to wait for then.
    wait "${variant_jobs[$id]}" 2>/dev/null
    pictures="$folder/pictures"
    picture="$pictures/frame_${capture_times%%,*}.png"
    last="$pictures/frame_${capture_times##*,}.png"
    stderr_file="$folder/stderr.txt"
    sed "s/^/$name: /" "$folder/run.txt"
    code=$(cat "$folder/exit_code.txt" 2>/dev/null)
    echo "$name: exit code ${code:-none}"
    [ "$code" = 0 ] || { fail "$name: exit code ${code:-none}, expected 0"; cat "$stderr_file"; }
    [ -s "$folder/too_slow.txt" ] && fail "$name: $(cat "$folder/too_slow.txt") (frames too slow)"
    if [ ! -s "$picture" ] || [ ! -s "$last" ]; then
        fail "$name: frames at $capture_times s were not all written"
        picture=""
        last=""
    fi
}
