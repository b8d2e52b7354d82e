#!/usr/bin/env bash
# Peer tools that the benchmarks time beside ours (make bench only; tests never need them).
set -euo pipefail
PACKAGES=(hyperfine time libjpeg-turbo-progs libvips-tools imagemagick xwallpaper feh hsetroot xvfb)
# shellcheck source=apt-ensure.sh
. "$(dirname "$0")/apt-ensure.sh"
apt_ensure "${PACKAGES[@]}"
