#!/usr/bin/env bash
# Builds and runs the benchmarks (figures, never pass/fail): first the table
# of frame budgets (five runs, median and spread, ratios to a bare frame and
# a bare window start), then the Google benchmarks. Arguments go to the
# latter; BENCH_RUNS sets the number of table runs, BENCH_TABLE=0 skips it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target hauler_bench hauler_bench_table
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
if [ "${BENCH_TABLE:-1}" != 0 ]; then
  ./build/tests/hauler_bench_table ./build/hauler ./build/tests/hauler_bare_window "${BENCH_RUNS:-5}"
fi
./build/tests/hauler_bench "$@"
