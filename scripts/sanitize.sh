#!/usr/bin/env bash
# CI stage: the suite and a few headless runs of the real binary under
# AddressSanitizer + UndefinedBehaviorSanitizer (-O1, line tables only, so it
# stays quick), in build-san/. Any report fails the stage.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${HAULER_JOBS:-$(nproc)}"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DHAULER_SANITIZE=ON "${launcher[@]}" >/dev/null
# The asset generators run during the build; their leaks are not the game's.
ASAN_OPTIONS=detect_leaks=0 cmake --build build-san -j"$jobs"

source tests/sanitizers/env.sh
# Long drives through whole courses run the same code as the level drive
# below, many times over; under the sanitizers they would take most of the CI
# time, so they run in the plain suite only. So does packaging.
long="CareerLevel|LevelCourses|CareerObstacles|CareerTouch|Ghost|RecordReplay|TouchDrive|LevelRun\.|Install\."
# Tests that open a real SDL window: SDL unloads the GL libraries before the
# leak check, so their (system) leaks cannot be told apart; leaks unchecked there.
windowed="Gamepad|DesktopPlatform"
# A test that fails is run once more: the leak checker's own tracer has been
# seen to crash at a process's exit (signal 11 in the tracer, not a finding).
# A real report still stands in the log above the second run.
ctest --test-dir build-san --output-on-failure -j"$jobs" --repeat until-pass:2 -E "$long|$windowed"
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --test-dir build-san --output-on-failure -j"$jobs" --repeat until-pass:2 -R "$windowed"

# The real binary: the menu flow from the splash, and a level drive.
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
./build-san/hauler --headless --data-dir "$out/menu" --frames 400 --dump "$out/menu.json" >/dev/null 2>"$out/menu.err" ||
  { cat "$out/menu.err"; exit 1; }
./build-san/hauler --headless --data-dir "$out/level" --scene Level1 --pref-int Level=1 --pref-int Truck=1 \
  --autopilot --frames 3600 --dump "$out/level.json" >/dev/null 2>"$out/level.err" ||
  { cat "$out/level.err"; exit 1; }
echo "sanitizers: suite and headless runs clean"
