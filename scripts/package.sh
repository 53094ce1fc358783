#!/usr/bin/env bash
# Builds the Debian package of the game: hauler_<version>_<arch>.deb in
# <build dir>/packages. The package carries the binary, the assets, the
# desktop entry, the icons and the AppStream metadata.
#   scripts/package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bash scripts/install-deps.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target hauler hauler_assets -j"${JOBS:-4}"
mkdir -p "$build/packages"
(cd "$build" && cpack -G DEB -B "$PWD/packages" >/dev/null)
rm -rf "$build/packages/_CPack_Packages"
deb="$(ls -t "$build"/packages/hauler_*.deb | head -n1)"
echo "$deb"
