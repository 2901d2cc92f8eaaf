#!/usr/bin/env bash
# A framework failure during the run (here a shader file the scene needs is missing) does not abort the
# process: the message is shown (on stderr without a screen to show the box on), the program shuts down in
# order and exits with code 1, well before the timed close.
# Usage: frame_failure.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"

executable=$1
failures=0
fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

for shader in Lighting_PS.cso BaseInstanced_VS.cso; do
    folder=$(make_full_run_folder "$executable")
    rm "$folder/$shader"
    "$folder/skyvale" 2>"$folder/stderr.txt" &
    wait_for_exit $! 30
    echo "without $shader: exit code $exit_code"
    [ "$exit_code" = 1 ] || fail "without $shader: exit code $exit_code, expected 1"
    grep -q "^Error: " "$folder/stderr.txt" || fail "without $shader: no error message"
    grep -q "$shader" "$folder/stderr.txt" || fail "without $shader: the file is not named"
    if grep -q "live objects at exit" "$folder/stderr.txt"; then
        fail "without $shader: objects left alive at exit"
    fi
    [ "$failures" = 0 ] || cat "$folder/stderr.txt"
    rm -rf "$folder"
done
exit $((failures > 0))
