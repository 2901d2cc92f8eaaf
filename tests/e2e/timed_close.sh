#!/usr/bin/env bash
# Left alone, the program ends by itself 34 seconds after start-up with exit code 0.
# Usage: timed_close.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"

executable=$1
start=$(date +%s.%N)
"$executable" &
pid=$!
wait_for_exit "$pid" 60
code=$exit_code
end=$(date +%s.%N)
elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
echo "exit code $code after $elapsed s"
[ "$code" = 0 ] || { echo "FAIL: exit code $code, expected 0"; exit 1; }
if awk -v t="$elapsed" 'BEGIN { exit !(t < 34 || t > 36) }'; then
    echo "FAIL: ended after $elapsed s, expected between 34 and 36"
    exit 1
fi
