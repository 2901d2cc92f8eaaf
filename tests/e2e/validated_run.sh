#!/usr/bin/env bash
# The whole demo under the Vulkan validation layer: it ends by itself with exit code 0, the layer has
# nothing to say (no validation message, no live object at exit) and no frame stalls the run. Reads the run
# that demo_run.sh recorded.
# Usage: validated_run.sh <results folder of demo_run.sh>
set -uo pipefail
results=$1
code=$(cat "$results/exit_code.txt" 2>/dev/null) || { echo "FAIL: no recorded run in $results"; exit 1; }
elapsed=$(cat "$results/seconds.txt")
log=$results/stderr.txt
echo "exit code $code after $elapsed s"
cat "$log"
[ "$code" = 0 ] || { echo "FAIL: exit code $code, expected 0"; exit 1; }
# Validation makes every frame dearer, so the last one may end a little later than without it; a run
# far past the timed close means a frame stalled.
if awk -v t="$elapsed" 'BEGIN { exit !(t < 34 || t > 60) }'; then
    echo "FAIL: ended after $elapsed s, expected between 34 and 60"
    exit 1
fi
if grep -q '^d3d12vk: ' "$log"; then
    echo "FAIL: the layer reported problems (lines above)"
    exit 1
fi
