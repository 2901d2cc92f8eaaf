#!/usr/bin/env bash
# Long runs: what the short tests cannot see.
#  1. The frame benchmark of the demo world for many headless frames, with the steady-state readings every
#     tenth of the way (resident memory, the layer's live objects, upload pages, descriptor heaps and pages):
#     after the warm-up every column of the curve stays flat.
#  2. The whole program, one full run after another under xvfb-run with the Vulkan validation layer on: each
#     ends by itself with exit code 0, no validation message and no live object at exit.
# Usage: bench/long_run.sh [--frames N] [--size WxH] [--runs R] [--build DIR]
#   defaults: 100000 frames of 160x120 (the same work per frame but the pixels; 800x600 frames take ~110 ms
#   each on lavapipe), 20 runs, build/
# Either part is skipped with 0. Exits 1 when a run failed; prints a summary line per part.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
frames=100000
size=160x120
runs=20
build=$root/build
while [ $# -gt 0 ]; do
    case $1 in
        --frames) frames=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --size) size=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        *) echo "usage: $0 [--frames N] [--size WxH] [--runs R] [--build DIR]" >&2; exit 2 ;;
    esac
done
for file in "$build/bench/bench_engine" "$build/bin/skyvale"; do
    [ -x "$file" ] || { echo "$file is missing; build first (cmake --build $build)" >&2; exit 1; }
done

failed=0
if [ "$frames" -gt 0 ]; then
    every=$((frames / 10 > 0 ? frames / 10 : 1))
    echo "== $frames headless frames of $size, readings every $every"
    start=$(date +%s)
    if ! "$build/bench/bench_engine" --frames "$frames" --starts 1 --sample-every "$every" --size "$size" 2>&1 |
        grep -v 'has no Vulkan surface'; then
        failed=1
    fi
    echo "== the frame run took $(($(date +%s) - start)) s"
fi

if [ "$runs" -gt 0 ]; then
    echo "== $runs full runs under the validation layer"
    passed=0
    for run in $(seq 1 "$runs"); do
        log=$(mktemp)
        if "$root/tests/e2e/validated_run.sh" "$build/bin/skyvale" >"$log" 2>&1; then
            passed=$((passed + 1))
            echo "run $run: $(head -n 1 "$log"), no layer message"
        else
            failed=1
            echo "run $run: FAILED"
            sed 's/^/    /' "$log"
        fi
        rm -f "$log"
    done
    echo "== $passed of $runs runs ended with exit code 0 and nothing from the layer"
fi
exit $failed
