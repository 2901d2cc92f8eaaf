#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the full suite in build/; the unit
# and gpu tests again under AddressSanitizer and UBSan in build-asan/; the tests that run threads of ours
# (ctest label threads) under ThreadSanitizer in build-tsan/. The sanitizers' options and suppressions
# (scripts/sanitizers) come with the tests from ctest.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSKYVALE_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs" --target unit_tests gpu_tests
ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'unit|gpu'

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYVALE_SANITIZE=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target thread_tests
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads
