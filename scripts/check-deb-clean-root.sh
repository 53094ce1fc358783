#!/usr/bin/env bash
# Release check (root, network to the Debian archive): installs the package
# into a freshly bootstrapped minimal Debian 12 root with apt, which pulls in
# the dependencies the package declares, then runs the installed game
# headless there and renders one menu frame offscreen.
#   scripts/check-deb-clean-root.sh PACKAGE.deb [ROOT_DIR]
set -euo pipefail
deb="$(realpath "$1")"
root="${2:-$(mktemp -d)/bookworm}"
mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
command -v debootstrap >/dev/null || apt-get install -y -q --no-install-recommends debootstrap
if [ ! -x "$root/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase bookworm "$root" "$mirror" >/dev/null
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/hauler.deb"
chroot "$root" /bin/sh -euc '
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends /tmp/hauler.deb >/dev/null
  rm -rf /tmp/hauler-check && mkdir -p /tmp/hauler-check && cd /tmp/hauler-check
  hauler --headless --frames 60 --data-dir . --dump dump.json
  grep -q "\"scene\": \"Splash\"" dump.json
  SDL_VIDEODRIVER=offscreen hauler --headless --scene "Main Menu" --frames 90 --data-dir . --screenshot menu.png
  test -s menu.png
'
echo "installed and ran in $root (menu frame: $root/tmp/hauler-check/menu.png)"
