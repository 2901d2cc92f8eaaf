#!/bin/sh
# Our stack against the native Vulkan frame: both draw the demo world from the same frozen camera and time;
# bench_native prints their median frame time, the ratio and the recording thread's CPU per frame, headless and
# then (when xvfb-run is there) with our stack presenting to a window under Xvfb.
# Usage: bench/frame_limit.sh [build dir] [bench_native options, e.g. --frames 300]
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
cmake --build "$build" --target bench_native
echo "== headless"
"$build/bench/bench_native" "$@"
if command -v xvfb-run >/dev/null 2>&1; then
    echo "== our stack with a window under Xvfb"
    xvfb-run -a "$build/bench/bench_native" --window "$@"
else
    echo "== no xvfb-run: the windowed run is skipped"
fi
