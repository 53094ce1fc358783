#!/usr/bin/env bash
# CI stage: each reader of outside data (scenes and templates, settings, input
# scripts) fuzzed for a short fixed time in the sanitizer build that
# scripts/sanitize.sh made, seeded with the shipped assets and every kept
# find. A crash, leak or sanitizer report fails the stage; the input is kept
# under tests/fixtures/fuzz/TARGET/ to commit as a regression file.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${HAULER_FUZZ_SECONDS:-40}"
bin="$PWD/build-san/tests/fuzz/hauler_fuzz"
[ -x "$bin" ] || { echo "fuzz: run scripts/sanitize.sh first (no $bin)"; exit 1; }
source tests/sanitizers/env.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Seeds small enough to mutate quickly (the big level scenes are left out).
seeds() { find "$@" -name '*.json' -size -64k -print0 | sort -z; }
status=0
for target in scene settings input; do
  case "$target" in
    scene) dirs=(assets/scenes assets/resources tests/fixtures/core tests/fixtures/runner tests/fixtures/loader tests/fixtures/fuzz/scene) ;;
    settings) dirs=(assets/settings.json tests/fixtures/ads/settings.json tests/fixtures/fuzz/settings) ;;
    input) dirs=(tests/fixtures/fuzz/input) ;;
  esac
  mapfile -d '' files < <(seeds "${dirs[@]}")
  if ! (cd "$work" && "$bin" "$target" "$seconds" "${files[@]/#/$OLDPWD/}") > "$work/$target.log" 2>&1; then
    kept="tests/fixtures/fuzz/$target/found-$(sha1sum "$work/$target.current" | cut -c1-10).json"
    cp "$work/$target.current" "$kept"
    tail -40 "$work/$target.log"
    echo "fuzz $target: FAILED on the input kept as $kept (first bytes below)"
    head -c 600 "$kept" | od -c | head -20
    status=1
  else
    tail -1 "$work/$target.log"
  fi
done
exit $status
