#!/usr/bin/env bash
# Installs what is missing, builds Skyvale and starts it. Without a display, since there is nothing to see, it
# renders the run into a video and captures a few of its frames as PNG files instead.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-deps.sh
# clang, as ./test.sh configures the same tree (g++ 12 builds it too).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build --target skyvale

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec build/bin/skyvale "$@"
fi

# Seconds after start at which frames are written, and where; the video of the whole run goes beside them.
capture_times="2,10,20,30"
pictures="$PWD/build/pictures"
video="$pictures/skyvale.mp4"
arguments=("$@")
capture=1
render=1
for argument in "$@"; do
    case "$argument" in
    --capture-frames) capture=0 ;; # the caller chose its own capture
    # The caller's own video or benchmark, a run kept open or the usage text is no run to render.
    --render-video | --benchmark | --no-timed-close | --help | -h) render=0 ;;
    esac
done
if ((capture)); then
    mkdir -p "$pictures"
    rm -f "$pictures"/frame_*.png
    arguments+=(--capture-frames "$pictures" "$capture_times")
fi
if ((render)); then
    mkdir -p "$pictures"
    arguments+=(--render-video "$video")
    echo "No display: rendering the demo's 34 s into a video at a fixed time step (no window needed; on the CPU"
    echo "this takes a few minutes, the progress is shown below)."
else
    echo "No display: running the demo under a virtual X server (xvfb-run) until it ends by itself (34 s)."
fi
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/skyvale "${arguments[@]}" || status=$?
if ((capture)); then
    echo "Frames at ${capture_times} s written to ${pictures}/:"
    ls -1 "$pictures" | grep '^frame_.*\.png$' | sed 's/^/  /' || echo "  (none)"
fi
if ((render)) && [[ -s "$video" ]]; then
    echo "The video of the run: $video"
fi
exit "$status"
