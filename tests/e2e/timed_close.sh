#!/usr/bin/env bash
# Left alone, the program ends by itself 34 seconds after start-up with exit code 0. Reads the run that
# demo_run.sh recorded.
# Usage: timed_close.sh <results folder of demo_run.sh>
set -uo pipefail
results=$1
code=$(cat "$results/exit_code.txt" 2>/dev/null) || { echo "FAIL: no recorded run in $results"; exit 1; }
elapsed=$(cat "$results/seconds.txt")
echo "exit code $code after $elapsed s"
[ "$code" = 0 ] || { echo "FAIL: exit code $code, expected 0"; exit 1; }
if awk -v t="$elapsed" 'BEGIN { exit !(t < 34 || t > 36) }'; then
    echo "FAIL: ended after $elapsed s, expected between 34 and 36"
    exit 1
fi
