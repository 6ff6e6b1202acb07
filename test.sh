#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: once in a normal build with
# warnings as errors, once more under AddressSanitizer and UndefinedBehaviorSanitizer;
# then runs each fuzz target for a short time; last builds the browser workbench and
# tests it under Node.js and in chromium.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

nbx_ensure_packages "${NBX_PACKAGES[@]}" "${NBX_TEST_PACKAGES[@]}"
# Node.js with npm runs the debug adapter's test with a real client and packages the
# VS Code extension in the suites below (Debian's, unless some other source put them
# on the PATH); the browser's stage needs them too.
command -v node >/dev/null && command -v npm >/dev/null || nbx_ensure_packages nodejs npm
jobs=$(nproc)

# Each stage says how long it took, so that a slow one shows in CI's log.
stage_start=$SECONDS
stage_done() {
    echo "== $1 took $((SECONDS - stage_start)) s"
    stage_start=$SECONDS
}
stage_done "set-up"

run_suite() {
    local dir=$1; shift
    echo "== $dir: configure and build"
    nbx_configure "$dir" "$@"
    cmake --build "$dir" -j "$jobs"
    echo "== $dir: tests"
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
    stage_done "$dir"
}

# Every option is named, so that nothing an earlier configuration left in a folder's
# cache (./run.sh shares build/) changes what is tested.
run_suite build -DCMAKE_BUILD_TYPE=Release -DNBX_WERROR=ON -DNBX_SANITIZE=OFF \
    -DNBX_TESTS=ON -DNBX_BENCH=ON -DNBX_GUI=ON -DNBX_FUZZ=OFF
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DNBX_WERROR=ON -DNBX_SANITIZE=ON \
    -DNBX_TESTS=ON -DNBX_BENCH=OFF -DNBX_GUI=ON -DNBX_FUZZ=OFF

# Fuzzing: the libFuzzer targets built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, each run for a short fixed time from its corpus in
# fuzz/corpus (unpacked from the target's archive, so the repository is not
# written) and its seeds; any finding fails the suite (fuzz/run-long.sh runs them
# for longer).
echo "== build-fuzz: configure and build the fuzz targets"
nbx_configure build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNBX_WERROR=ON \
    -DNBX_FUZZ=ON -DNBX_SANITIZE=ON -DNBX_TESTS=OFF -DNBX_BENCH=OFF -DNBX_GUI=OFF
cmake --build build-fuzz -j "$jobs" --target fuzz_seeds fuzz_table fuzz_compile fuzz_vm fuzz_text fuzz_builder fuzz_programs \
    fuzz_inspect fuzz_presentation fuzz_lsp fuzz_dap
rm -rf build-fuzz/corpus
fuzz/run-targets.sh build-fuzz 15 build-fuzz/corpus
stage_done "build-fuzz"

# The browser workbench: the WebAssembly build against the golden examples and the
# native runner under Node.js, then the page in Debian's chromium.
echo "== build-web: build the browser workbench"
web/build.sh "${NBX_WEB_TEST_PACKAGES[@]}"
echo "== build-web: tests"
(cd web && node --test --test-concurrency=1 test/)
stage_done "build-web"
echo "== all stages took $SECONDS s"
echo "All tests passed."
