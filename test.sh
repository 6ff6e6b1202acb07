#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: once in a normal build with
# warnings as errors, once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

nbx_ensure_packages "${NBX_PACKAGES[@]}"
jobs=$(nproc)

run_suite() {
    local dir=$1; shift
    echo "== $dir: configure and build"
    nbx_configure "$dir" "$@"
    cmake --build "$dir" -j "$jobs"
    echo "== $dir: tests"
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

run_suite build -DCMAKE_BUILD_TYPE=Release -DNBX_WERROR=ON
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DNBX_WERROR=ON -DNBX_SANITIZE=ON -DNBX_BENCH=OFF
echo "All tests passed."
