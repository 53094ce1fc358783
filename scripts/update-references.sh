#!/usr/bin/env bash
# Refreshes the reference pictures of tests/pictures/references on purpose:
# renders every screen as the picture tests do and writes what it sees as the
# new reference. Look at the pictures (git diff shows which changed) before
# committing them.
#   scripts/update-references.sh [BUILD_DIR] [GTEST_FILTER]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
filter="${2:-*}"
cmake --build "$build" --target pictures_tests -j"${JOBS:-4}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
HAULER_UPDATE_REFERENCES=1 "$build/tests/pictures_tests" --gtest_filter="$filter" --gtest_brief=1
git status --short tests/pictures/references
