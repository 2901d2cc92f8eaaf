#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the full suite in build/; the unit
# and gpu tests again under AddressSanitizer and UBSan in build-asan/; the tests that run threads of ours
# (ctest label threads) under ThreadSanitizer in build-tsan/. Every tree is compiled with clang, which compiles
# this code about 1.5 times as fast as g++ (twice under AddressSanitizer); build/ is configured as ./run.sh
# configures it. The sanitizers' options and suppressions (scripts/sanitizers) come with the tests from ctest.
# Each stage prints its time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
jobs=$(nproc)
started=$SECONDS

stage() {
    local name=$1 begin=$SECONDS
    shift
    "$@"
    echo "test.sh: $name took $((SECONDS - begin)) s"
}

stage "installing packages" scripts/install-deps.sh

clang=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${clang[@]}" >/dev/null
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSKYVALE_SANITIZE=ON "${clang[@]}" >/dev/null
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYVALE_SANITIZE=thread "${clang[@]}" >/dev/null
stage "build/" cmake --build build -j "$jobs"

# The sanitizer trees are compiled at the lowest priority while build/'s tests run. The end-to-end tests, which
# have the machine to themselves, leave about half of it idle (they wait for frames, the X server and the
# program's own clock); the compiler takes that half and yields the rest, so the tests keep their cores.
sanitizer_log=build/sanitizer-builds.log
sanitizer_begin=$SECONDS
setsid nice -n 19 bash -c "cmake --build build-asan -j $jobs --target unit_tests gpu_tests &&
    cmake --build build-tsan -j $jobs --target thread_tests" >"$sanitizer_log" 2>&1 &
sanitizers=$!
trap 'kill -- -$sanitizers 2>/dev/null || true' EXIT
stage "tests in build/" ctest --test-dir build --output-on-failure -j "$jobs"
if ! wait "$sanitizers"; then
    tail -n 60 "$sanitizer_log"
    echo "test.sh: the sanitizer builds failed (all of it in $sanitizer_log)"
    exit 1
fi
trap - EXIT
echo "test.sh: build-asan/ and build-tsan/ (beside build/'s tests) took $((SECONDS - sanitizer_begin)) s"

stage "tests in build-asan/" ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'unit|gpu'
stage "tests in build-tsan/" ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads

echo "test.sh: everything took $((SECONDS - started)) s"
