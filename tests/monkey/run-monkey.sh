#!/usr/bin/env bash
# Runs the workbench monkey for longer than the test suite does, on a virtual X server.
#   tests/monkey/run-monkey.sh SECONDS [SEED] [BUILD-DIR]
# SEED defaults to a random one; BUILD-DIR to build (build-asan for the sanitizer build).
# On a failure the seed is printed, so the run can be repeated, with the last actions.
set -uo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:?usage: run-monkey.sh SECONDS [SEED] [BUILD-DIR]}
seed=${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
build=${3:-build}
monkey=$build/tests/monkey/nbx_monkey
if [ ! -x "$monkey" ]; then
    echo "error: $monkey is missing; build it with: cmake --build $build --target nbx_monkey" >&2
    exit 2
fi
trace=$(mktemp /tmp/nbx-monkey-trace.XXXXXX)
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$monkey" "$seconds" "$seed" "$trace"
status=$?
if [ $status -ne 0 ]; then
    echo "== the last actions (action number, nesting depth, action):" >&2
    tail -n 25 "$trace" >&2
    echo "MONKEY FAILED: status $status with seed $seed after up to $seconds s;" \
         "repeat with: $0 $seconds $seed $build (full trace: $trace)" >&2
    exit 1
fi
rm -f "$trace"
echo "monkey passed: seed $seed, $seconds s"
