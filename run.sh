#!/usr/bin/env bash
# Installs what is missing, builds Skyvale and starts it. Without a display it starts the demo under a
# virtual X server by itself and captures a few of its frames as PNG files, since there is nothing to see.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target skyvale

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec build/bin/skyvale "$@"
fi

# Seconds after start at which frames are written, and where.
capture_times="2,10,20,30"
pictures="$PWD/build/pictures"
arguments=("$@")
capture=1
for argument in "$@"; do
    if [[ "$argument" == "--capture-frames" ]]; then
        capture=0 # the caller chose its own capture
    fi
done
if ((capture)); then
    mkdir -p "$pictures"
    rm -f "$pictures"/frame_*.png
    arguments+=(--capture-frames "$pictures" "$capture_times")
fi

echo "No display: running the demo under a virtual X server (xvfb-run) until it ends by itself (34 s)."
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/skyvale "${arguments[@]}" || status=$?
if ((capture)); then
    echo "Frames at ${capture_times} s written to ${pictures}/:"
    ls -1 "$pictures" | grep '^frame_.*\.png$' | sed 's/^/  /' || echo "  (none)"
fi
exit "$status"
