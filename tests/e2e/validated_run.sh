#!/usr/bin/env bash
# The whole demo under the Vulkan validation layer: it ends by itself with exit code 0, the layer has
# nothing to say (no validation message, no live object at exit) and no frame stalls the run.
# Usage: validated_run.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"

executable=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
start=$(date +%s.%N)
SKYVALE_VK_VALIDATION=1 "$executable" 2>"$log" &
pid=$!
wait_for_exit "$pid" 90
code=$exit_code
end=$(date +%s.%N)
elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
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
