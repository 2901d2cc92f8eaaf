# Helpers for the end-to-end tests: sourced, not run.
source "$(dirname "${BASH_SOURCE[0]}")/../support/own_display.sh"

# Runs the calling script again on a virtual X server of its own, once.
run_inside_xvfb() {
    if [ -z "${SKYVALE_INSIDE_XVFB:-}" ]; then
        exec env SKYVALE_INSIDE_XVFB=1 "$(dirname "${BASH_SOURCE[0]}")/../support/with_own_display.sh" "$0" "$@"
    fi
}

# Prints the X window id of the program's window (its caption is the window class name).
wait_for_window() {
    timeout 20 xdotool search --sync --onlyvisible --name '^MyTestWindowsClass$' | head -n 1
}

# Prints WIDTHxHEIGHT of an X window.
window_size() {
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "${WIDTH}x${HEIGHT}"
}

press_escape() {
    xdotool windowfocus --sync "$1"
    xdotool key Escape
}

# Waits up to $2 seconds for process $1, a child of this shell, and sets exit_code to its exit
# code; 124 when it had to be killed. (Not a command substitution: only this shell can wait for it.)
wait_for_exit() {
    local pid=$1 limit=$2 waited=0
    exit_code=0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt $((limit * 10)) ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        exit_code=124
        return
    fi
    wait "$pid" || exit_code=$?
}

# Waits up to $3 seconds, while process $1 runs, for file $2 to be there and not empty, or for a line matching $4
# in it.
wait_for_output() {
    local pid=$1 file=$2 limit=$3 pattern=${4:-} waited=0
    while [ "$waited" -lt $((limit * 10)) ] && kill -0 "$pid" 2>/dev/null; do
        if [ -z "$pattern" ] && [ -s "$file" ]; then return 0; fi
        if [ -n "$pattern" ] && grep -q -- "$pattern" "$file" 2>/dev/null; then return 0; fi
        sleep 0.1
        waited=$((waited + 1))
    done
    [ -z "$pattern" ] && [ -s "$file" ] || { [ -n "$pattern" ] && grep -q -- "$pattern" "$file" 2>/dev/null; }
}

# A run folder of its own: the executable, the given settings file, the main menu world and the
# compiled shaders, which the program cannot run without; nothing else (no music, no actor files, so
# the world stays empty), so that the test sees what the program does with exactly these settings.
make_run_folder() {
    local executable=$1 settings=$2 folder
    folder=$(mktemp -d)
    cp "$executable" "$folder/skyvale"
    cp "$(dirname "$executable")/main_menu.xml" "$folder/main_menu.xml"
    cp "$(dirname "$executable")"/*.cso "$folder/"
    printf '%s\n' "$settings" > "$folder/application_options.xml"
    echo "$folder"
}

# A copy of the whole run folder the executable lives in, for a test that changes files in it.
make_full_run_folder() {
    local executable=$1 folder
    folder=$(mktemp -d)
    cp -r "$(dirname "$executable")/." "$folder"
    echo "$folder"
}
