#!/usr/bin/env bash
# Builds on first use (incrementally afterwards), then runs the main job:
#   ./run.sh          the workbench when a display is available, otherwise the
#                     command-line runner on start.txt
#   ./run.sh FILE     runs the program FILE with the command-line runner
#   ./run.sh --screenshots
#                     runs start.txt in the workbench without a display and writes
#                     pictures of both windows into build/screenshots/
#   ./run.sh --web    builds the browser workbench into build-web/site/ and serves it on
#                     http://127.0.0.1:8080/ with Python's static file server
set -euo pipefail
file=""
screenshots=""
web=""
if [ "${1:-}" = "--screenshots" ]; then
    screenshots=1
    shift
elif [ "${1:-}" = "--web" ]; then
    web=1
    shift
elif [ $# -gt 0 ]; then
    file=$(realpath -- "$1")
    shift
fi
cd "$(dirname "$0")"
source scripts/setup.sh

if [ -n "$web" ]; then
    web/build.sh
    echo "The workbench is at http://127.0.0.1:8080/ (Ctrl+C ends the server)"
    exec python3 -m http.server 8080 --bind 127.0.0.1 --directory build-web/site
fi

nbx_ensure_packages "${NBX_PACKAGES[@]}"
# The options the main job needs; NBX_WERROR is left as build/ has it (off at first,
# on once ./test.sh has used the folder): a tree that builds without warnings builds
# the same either way, and switching it would rebuild everything on every change
# between the two scripts.
nbx_configure build -DCMAKE_BUILD_TYPE=Release -DNBX_SANITIZE=OFF -DNBX_TESTS=ON -DNBX_GUI=ON -DNBX_FUZZ=OFF
if ! build_log=$(cmake --build build -j "$(nproc)" 2>&1); then
    echo "$build_log" >&2
    echo "error: the build failed" >&2
    exit 1
fi

if [ -n "$screenshots" ]; then
    QT_QPA_PLATFORM=offscreen build/tests/workbench/tst_run screenshotsOfStartTxt >/dev/null
    echo "Screenshots written to build/screenshots/"
    exit 0
fi
if [ -n "$file" ]; then
    exec build/bin/nbx run "$file"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/bin/nimbracomp3 ]; then
    exec build/bin/nimbracomp3 "$@"
fi
exec build/bin/nbx run build/bin/start.txt
