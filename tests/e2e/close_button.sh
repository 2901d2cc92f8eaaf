#!/usr/bin/env bash
# Closing the window hides it at once and ends the program with exit code 0.
# Usage: close_button.sh <skyvale executable>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"

executable=$1
"$executable" &
pid=$!
window=$(wait_for_window)
[ -n "$window" ] || { echo "FAIL: no window appeared"; kill "$pid"; exit 1; }
python3 "$here/send_close.py" "$window"
wait_for_exit "$pid" 10
echo "exit code $exit_code after the close button"
[ "$exit_code" = 0 ] || { echo "FAIL: exit code $exit_code, expected 0"; exit 1; }
