#!/usr/bin/env bash
# Peer tools that the benchmarks time beside ours (make bench only; tests never need them).
set -euo pipefail
PACKAGES=(hyperfine time libjpeg-turbo-progs libvips-tools imagemagick xwallpaper feh hsetroot xvfb)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${db:Status-Status}\n' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
