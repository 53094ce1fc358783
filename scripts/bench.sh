#!/usr/bin/env bash
# Builds and runs the benchmarks (figures, never pass/fail).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target hauler_bench
SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ./build/tests/hauler_bench "$@"
