#!/usr/bin/env bash
# Longer fuzzing than ./test.sh does: builds the targets in build-fuzz (clang,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for a set time,
# keeping the grown corpora in build-fuzz/corpus-long between runs.
#   fuzz/run-long.sh [SECONDS-PER-TARGET [TARGET...]]     (default 600 s each)
# Example: fuzz/run-long.sh 3600 compile vm
# FUZZ_TIMEOUT=120 raises the time-out per input on a busy machine (run-targets.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

seconds=${1:-600}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(table compile vm text builder programs inspect presentation lsp dap)

nbx_configure build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNBX_FUZZ=ON -DNBX_SANITIZE=ON -DNBX_WERROR=ON -DNBX_TESTS=OFF -DNBX_BENCH=OFF -DNBX_GUI=OFF
cmake --build build-fuzz -j "$(nproc)" --target fuzz_seeds $(printf 'fuzz_%s ' "${targets[@]}")
fuzz/run-targets.sh build-fuzz "$seconds" build-fuzz/corpus-long "${targets[@]}"
