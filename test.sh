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
stage "build/" cmake --build build -j "$jobs"
stage "tests in build/" ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSKYVALE_SANITIZE=ON "${clang[@]}" >/dev/null
stage "build-asan/" cmake --build build-asan -j "$jobs" --target unit_tests gpu_tests
stage "tests in build-asan/" ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'unit|gpu'

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYVALE_SANITIZE=thread "${clang[@]}" >/dev/null
stage "build-tsan/" cmake --build build-tsan -j "$jobs" --target thread_tests
stage "tests in build-tsan/" ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads

echo "test.sh: everything took $((SECONDS - started)) s"
