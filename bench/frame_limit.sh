#!/bin/sh
# The demo frame against its limit, the whole table in one run:
#   1. our stack against the native Vulkan frame (bench_native), both drawing the demo world from the same
#      frozen camera and time: median and 95th-percentile frame time, the ratio, the recording thread's CPU per
#      frame and how far the two pictures are apart; headless, then (when xvfb-run is there) with our stack
#      presenting to a window under Xvfb;
#   2. the frame benchmark (bench_engine): the frame loop, the main thread's CPU per frame by part, the steady
#      state, cold and warm start-up with their import phase, the idle queue workers, and the scaling rows
#      (1x, 10x and 100x the demo's instanced trees and rocks);
#   3. the recording thread's CPU per frame by layer (engine and scene, GUI, framework, Direct3D 12 layer,
#      platform, driver) from perf call chains (bench/cpu_split.py), when perf can profile here.
# Usage: bench/frame_limit.sh [build dir] [--frames N] [more bench_native options]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
[ $# -gt 0 ] && shift
frames=300
if [ "${1:-}" = "--frames" ] && [ $# -ge 2 ]; then
    frames=$2
    shift 2
fi
cmake --build "$build" --target bench_native bench_engine

echo "== 1. our stack against the native Vulkan frame, headless"
"$build/bench/bench_native" --frames "$frames" "$@"
if command -v xvfb-run >/dev/null 2>&1; then
    echo "== 1. our stack with a window under Xvfb against the native frame"
    xvfb-run -a "$build/bench/bench_native" --window --frames "$frames" "$@"
else
    echo "== 1. no xvfb-run: the windowed run is skipped"
fi

echo "== 2. the frame benchmark: frame loop, CPU per frame, steady state, start-up cold and warm, scaling"
"$build/bench/bench_engine" --frames "$frames" --starts 3 --scaling 1,10,100

echo "== 3. the recording thread's CPU by layer"
if command -v perf >/dev/null 2>&1; then
    # Sampled at 1000 Hz to keep perf's own cost small, so at least 1000 frames for enough samples.
    "$here/cpu_split.py" --frames $((frames < 1000 ? 1000 : frames)) --build "$build" ||
        echo "cpu_split.py could not profile here (perf missing or kernel.perf_event_paranoid above 2)"
else
    echo "no perf (Debian linux-perf): the split by layer is skipped"
fi
