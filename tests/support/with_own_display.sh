#!/usr/bin/env bash
# Runs a command on a virtual X server of its own (tests/support/own_display.sh) and exits with the command's
# exit code.
# Usage: with_own_display.sh [--screen WIDTHxHEIGHTxDEPTH] command [argument ...]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/own_display.sh"
screen=1280x1024x24
if [ "${1:-}" = --screen ]; then
    screen=$2
    shift 2
fi
start_own_display "$screen" || exit 1
trap stop_own_display EXIT
"$@"
