#!/usr/bin/env bash
# Left alone, the program ends by itself 34 seconds after start-up with exit code 0. The whole run is
# made with the Vulkan validation layer on: it must report nothing, and nothing may be left alive at exit.
# Usage: timed_close.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"

executable=$1
stderr_file=$(mktemp)
start=$(date +%s.%N)
SKYVALE_VK_VALIDATION=1 "$executable" 2>"$stderr_file" &
pid=$!
wait_for_exit "$pid" 60
code=$exit_code
end=$(date +%s.%N)
elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
echo "exit code $code after $elapsed s"
failed=0
[ "$code" = 0 ] || { echo "FAIL: exit code $code, expected 0"; failed=1; }
# The close comes with the first frame past 34 s; on a software rasteriser with validation on a frame
# can take most of a second, and the orderly shutdown follows it.
if awk -v t="$elapsed" 'BEGIN { exit !(t < 34 || t > 40) }'; then
    echo "FAIL: ended after $elapsed s, expected between 34 and 40"
    failed=1
fi
if grep -E "vulkan (error|warning)|live objects at exit" "$stderr_file"; then
    echo "FAIL: the run reported the validation messages or live objects above"
    failed=1
fi
rm -f "$stderr_file"
exit $failed
