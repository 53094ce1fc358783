#!/usr/bin/env bash
# The one test command; CI (.ci/run) runs exactly this. Installs what is
# missing, builds and runs every test; then the suite and a few headless runs
# again under AddressSanitizer + UndefinedBehaviorSanitizer, and a short fixed
# fuzz of the readers of outside data. HAULER_QUICK=1 stops after the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
# Headless rendering tests use SDL's offscreen driver on Mesa's software GL.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
ctest --test-dir build --output-on-failure -j"$(nproc)"
if [ "${HAULER_QUICK:-0}" = 1 ]; then exit 0; fi
bash scripts/sanitize.sh
bash scripts/fuzz.sh
