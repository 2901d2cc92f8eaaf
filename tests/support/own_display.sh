# A virtual X server of the calling shell's own: sourced, not run (tests/support/with_own_display.sh, the e2e
# tests). Xvfb picks the free display itself (-displayfd), so servers started at the same moment (tests under
# ctest -j, concurrent runs of one test) do not race for one, as two `xvfb-run -a` do.

# Starts the server (screen $1, 1280x1024x24 unless given) and points DISPLAY at it; false when it did not start.
start_own_display() {
    local number_file waited=0
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp 3>"$number_file" 2>/dev/null &
    own_display_pid=$!
    # Xvfb writes the display's number once it takes clients.
    while [ ! -s "$number_file" ] && kill -0 "$own_display_pid" 2>/dev/null && [ "$waited" -lt 200 ]; do
        sleep 0.05
        waited=$((waited + 1))
    done
    if [ ! -s "$number_file" ]; then
        rm -f "$number_file"
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$(head -n 1 "$number_file")"
    rm -f "$number_file"
}

stop_own_display() {
    kill "$own_display_pid" 2>/dev/null
    wait "$own_display_pid" 2>/dev/null
}
