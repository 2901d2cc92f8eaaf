#!/usr/bin/env bash
# Installs what is missing, builds Skyvale and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target skyvale
exec build/bin/skyvale "$@"
