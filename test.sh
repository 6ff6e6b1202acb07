#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: once in a normal build with
# warnings as errors, once more under AddressSanitizer and UndefinedBehaviorSanitizer;
# then runs each fuzz target for a short time; last builds the browser workbench and
# tests it under Node.js and in chromium.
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

# Fuzzing: the libFuzzer targets built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, each run for a short fixed time from its seeds; any
# finding fails the suite (fuzz/run-long.sh runs them for longer).
echo "== build-fuzz: configure and build the fuzz targets"
nbx_configure build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNBX_WERROR=ON \
    -DNBX_FUZZ=ON -DNBX_SANITIZE=ON -DNBX_TESTS=OFF -DNBX_BENCH=OFF -DNBX_GUI=OFF
cmake --build build-fuzz -j "$jobs" --target fuzz_seeds fuzz_table fuzz_compile fuzz_vm fuzz_text
rm -rf build-fuzz/corpus
fuzz/run-targets.sh build-fuzz 15 build-fuzz/corpus

# The browser workbench: the WebAssembly build against the golden examples and the
# native runner under Node.js, then the page in Debian's chromium.
echo "== build-web: build the browser workbench"
web/build.sh "${NBX_WEB_TEST_PACKAGES[@]}"
echo "== build-web: tests"
(cd web && node --test --test-concurrency=1 test/)
echo "All tests passed."
