#!/usr/bin/env bash
# One run of the whole demo, left alone until it ends by itself, under the Vulkan validation layer: the run
# the checks e2e_timed_close and e2e_validated_run read. Records the exit code, the seconds from start to exit
# and what the program wrote on stderr into the results folder; the checks judge them.
# Usage: demo_run.sh <skyvale executable in the run folder> <results folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"

executable=$1
results=$2
rm -rf "$results"
mkdir -p "$results"
start=$(date +%s.%N)
# With the synchronisation checks on: a missing or too narrow barrier is a message too.
SKYVALE_VK_VALIDATION=1 VK_LAYER_ENABLES=VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT \
    "$executable" 2>"$results/stderr.txt" &
pid=$!
# Far past the timed close: a run still going then has stalled, and the checks say so.
wait_for_exit "$pid" 90
end=$(date +%s.%N)
echo "$exit_code" >"$results/exit_code.txt"
awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", b - a }' >"$results/seconds.txt"
echo "exit code $exit_code after $(cat "$results/seconds.txt") s"
