#!/usr/bin/env bash
# Without a display the window cannot be created: the program says so and exits with code 1, a
# failure, instead of reporting success.
# Usage: no_display.sh <skyvale executable>
set -uo pipefail
executable=$1
output=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 20 "$executable" 2>&1)
code=$?
echo "$output"
echo "exit code $code"
[ "$code" = 1 ] || { echo "FAIL: exit code $code, expected 1"; exit 1; }
grep -q "Error: Could not create the render window." <<<"$output" || { echo "FAIL: no error message"; exit 1; }
