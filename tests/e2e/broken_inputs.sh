#!/usr/bin/env bash
# The real program on every case of the broken-input corpus (tests/data/broken/make_cases.py), each in
# a spoilt copy of the run folder, under its own virtual X server with the validation layer on. A case
# that "runs" must reach the timed close and exit 0 with nothing from the layer on stderr (no validation
# message, no live object at exit); a case that "fails" must exit 1 at once with a message naming the
# broken file. A case that hangs is ended and counts as failed. One line per case.
# Usage: broken_inputs.sh <skyvale executable in the run folder> [case ...]
# SKYVALE_BROKEN_JOBS sets how many cases run at once (16): the timed close goes by the clock, so
# concurrent cases only get fewer frames, and the 32 that run to it take two rounds of about 40 s (on two
# cores a case that fails still ends within 16 s; with all 43 at once start-up alone took some past 34 s).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
corpus=$here/../data/broken/make_cases.py
executable=$1
shift
run_folder=$(dirname "$executable")
jobs_at_once=${SKYVALE_BROKEN_JOBS:-16}
# Past the timed close at 34 s with room for slow frames; a case still running then has hung.
hang_limit=90
# A case that runs must not end before the timed close.
timed_close=34

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/caches"

# $1 case, $2 outcome, $3 texts stderr must contain (separated by "|"), $4 text it must not contain,
# $5 environment, $6 the case's own hang limit. Writes "$work/$1.result".
run_case() {
    local name=$1 outcome=$2 says=$3 never=$4 environment=$5 hang_limit=$hang_limit
    [ "$6" = - ] || hang_limit=$6
    local folder=$work/$name start elapsed code problems=()
    cp -r "$run_folder/." "$folder"
    rm -rf "$folder"/data/models/*.assbin
    if ! python3 "$corpus" apply "$name" "$folder" "$work/caches" 2>"$folder/apply.txt"; then
        echo "FAIL $name: the case could not be made: $(cat "$folder/apply.txt")" >"$work/$name.result"
        return
    fi
    # A quarter of the demo's pixels: what a case spoils is read the same at any size, and a smaller frame
    # leaves the cases running at once more frames each. A case that rewrote the settings keeps its own.
    sed -i -e 's|<Width>800</Width>|<Width>400</Width>|' -e 's|<Height>600</Height>|<Height>300</Height>|' \
        "$folder/application_options.xml"
    local assignments=(SKYVALE_VK_VALIDATION=1)
    [ "$environment" = - ] || read -ra assignments <<<"SKYVALE_VK_VALIDATION=1 $environment"
    start=$(date +%s.%N)
    # The outer limit only guards against the X server itself hanging.
    env "${assignments[@]}" timeout -k 5 $((hang_limit + 30)) "$here/../support/with_own_display.sh" \
        timeout -k 5 "$hang_limit" "$folder/skyvale" >"$folder/stdout.txt" 2>"$folder/stderr.txt"
    code=$?
    elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
    local log=$folder/stderr.txt
    if [ "$code" = 124 ] || [ "$code" = 137 ]; then
        problems+=("hung: ended after $elapsed s")
    elif [ "$outcome" = runs ]; then
        [ "$code" = 0 ] || problems+=("exit code $code, expected 0")
        if awk -v t="$elapsed" -v limit="$timed_close" 'BEGIN { exit !(t < limit) }'; then
            problems+=("ended after $elapsed s, before the timed close")
        fi
        grep -q '^d3d12vk: ' "$log" && problems+=("the layer reported problems")
    else
        [ "$code" = 1 ] || problems+=("exit code $code, expected 1")
        if awk -v t="$elapsed" -v limit="$timed_close" 'BEGIN { exit !(t >= limit) }'; then
            problems+=("ended after $elapsed s, not at once")
        fi
        grep -q '^Error: ' "$log" || problems+=("no error message")
        grep -q 'live objects at exit' "$log" && problems+=("objects left alive at exit")
    fi
    if [ "$says" != - ]; then
        local text texts
        IFS='|' read -ra texts <<<"$says"
        for text in "${texts[@]}"; do
            grep -qF -- "$text" "$log" || problems+=("stderr does not name \"$text\"")
        done
    fi
    if [ "$never" != - ] && grep -qF -- "$never" "$log"; then
        problems+=("stderr says \"$never\"")
    fi
    if [ "$name" = baseline ] && [ "${#problems[@]}" = 0 ]; then
        cp "$folder"/data/models/*.assbin "$work/caches/"
    fi
    {
        local message
        message=$(grep -m 1 '^Error: ' "$log" | cut -c1-160)
        if [ "${#problems[@]}" = 0 ]; then
            echo "PASS $name: $outcome (exit $code after $elapsed s)${message:+ $message}"
        else
            local IFS=';'
            echo "FAIL $name: expected $outcome: ${problems[*]} (exit $code after $elapsed s)"
            sed 's/^/    /' "$log" | head -n 20
        fi
    } >"$work/$name.result"
    rm -rf "$folder"
}

mapfile -t cases < <(python3 "$corpus" list)
wanted=" $* "
start_all=$(date +%s)
started=()
baseline_pid=
start_case() {
    local name outcome says never environment limit
    IFS=$'\t' read -r name outcome says never environment limit <<<"$1"
    while [ "$(jobs -rp | wc -l)" -ge "$jobs_at_once" ]; do
        wait -n
    done
    run_case "$name" "$outcome" "$says" "$never" "$environment" "$limit" &
    [ "$name" = baseline ] && baseline_pid=$!
    started+=("$name")
}

# The cache cases copy the caches the baseline wrote, so they start after it has ended.
deferred=()
for line in "${cases[@]}"; do
    name=${line%%$'\t'*}
    if [ $# -gt 0 ] && [[ "$wanted" != *" $name "* ]] && [ "$name" != baseline ]; then
        continue
    fi
    if [[ "$name" == assbin_* ]]; then
        deferred+=("$line")
    else
        start_case "$line"
    fi
done
if [ "${#deferred[@]}" -gt 0 ]; then
    [ -n "$baseline_pid" ] && wait "$baseline_pid"
    for line in "${deferred[@]}"; do
        start_case "$line"
    done
fi
wait

failures=0
for name in "${started[@]}"; do
    if [ -f "$work/$name.result" ]; then
        cat "$work/$name.result"
    else
        echo "FAIL $name: no result"
    fi
    head -n 1 "$work/$name.result" 2>/dev/null | grep -q '^PASS' || failures=$((failures + 1))
done
echo "${#started[@]} cases, $failures failed, $(($(date +%s) - start_all)) s"
exit $((failures > 0))
