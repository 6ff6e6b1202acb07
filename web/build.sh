#!/usr/bin/env bash
# Builds the browser workbench into build-web/site/ (installing what it needs when
# run as root): a native build makes the grammar table nbx.cgt with nbxgram and the
# runner nbx the tests compare with, Emscripten compiles the core, esbuild bundles
# the page (npm packages as locked in web/package-lock.json).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

nbx_ensure_packages "${NBX_PACKAGES[@]}"
nbx_ensure_web "$@"
# NBX_JOBS: how many compilers run at once (all cores unless told).
jobs=${NBX_JOBS:-$(nproc)}

nbx_configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" --target nbx_data nbx >/dev/null

if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi

# Emscripten's optimiser loads acorn from the folder where Debian's node-* packages live.
acorn=$(dpkg -L node-acorn 2>/dev/null | grep -m1 '/acorn/package.json$' || true)
[ -n "$acorn" ] && export NODE_PATH=$(dirname "$(dirname "$acorn")")${NODE_PATH:+:$NODE_PATH}
if [ ! -f build-web/build.ninja ]; then
    # ccache keeps Emscripten's objects too, as nbx_configure does for build/.
    launcher=()
    if command -v ccache >/dev/null && [ -n "${HOME:-}" ]; then
        export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DNBX_WEB=ON -DNBX_WERROR=ON \
        -DNBX_GUI=OFF -DNBX_TESTS=OFF -DNBX_BENCH=OFF -DNBX_WEB_TABLE="$PWD/build/bin/nbx.cgt" \
        "${launcher[@]}" >/dev/null
fi
cmake --build build-web -j "$jobs"
