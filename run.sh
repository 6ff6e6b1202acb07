#!/usr/bin/env bash
# Builds on first use (incrementally afterwards), then runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

nbx_ensure_packages "${NBX_PACKAGES[@]}"
nbx_configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" >/dev/null

exec build/bin/nbx-demo "$@"
